// The steps after 0.90: rights that windows check, amounts in double precision, the work table of
// the schedule print, password columns wide enough for a digest, and the indexes the schedules,
// demands, transfers and financing rows are read by; which request positions a unit plan version
// carries; read-only profiles repaired and rights for the exchange commands that had none.

#include "core/signin/SecMenuCatalog.h"
#include "core/upgrade/UpgradeProcedures.h"
#include "core/upgrade/UpgradeStepsOld.h"

#include <QHash>

namespace tarvo::core {
namespace {

using Ctx = UpgradeContext;

QString s(const char* latin) { return QString::fromLatin1(latin); }

// Rights that windows check but the first catalogue lacked; granted by default as they were.
void step091(Ctx& c) { InsertAndDefault(c, 89, 100); }

// Amount columns that older databases hold as single-precision FLOAT.
void step092(Ctx& c)
{
    QList<QPair<QString, QString>> columns;
    {
        db::Statement st(c.conn(), s("SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf"
                                     " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                                     " JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME"
                                     " WHERE f.RDB$FIELD_TYPE = 10 AND f.RDB$COMPUTED_BLR IS NULL AND r.RDB$VIEW_BLR IS NULL"
                                     " AND COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2"));
        st.execute();
        while (st.next()) columns.append({st.value(0).toString(), st.value(1).toString()});
        st.close();
    }
    for (const auto& [table, column] : columns)
        c.ddl(QStringLiteral("ALTER TABLE \"%1\" ALTER \"%2\" TYPE DOUBLE PRECISION").arg(table, column));
}

// The paragraph-group paths of the schedule print: a table whose rows each connection sees alone,
// and the procedure that walks a group up to its root; both made once, here.
QString groupPathProcedure()
{
    return s("SET TERM ^ ;\n"
             "CREATE OR ALTER PROCEDURE TEMP_GRP_PATH (ID_ELEMENT INTEGER)\n"
             "RETURNS (ID_GRPAR INTEGER, PARENT INTEGER)\n"
             "AS\n"
             "begin\n"
             "for select ID_GRPAR, PARENT from PB_S_GRUPY_PAR_X\n"
             "where RODZAJ = 1 and ID_GRPAR = :ID_ELEMENT\n"
             "into :ID_GRPAR, :PARENT\n"
             "do begin suspend;\n"
             "for select ID_GRPAR, PARENT from TEMP_GRP_PATH (:PARENT)\n"
             "into :ID_GRPAR, :PARENT\n"
             "do begin suspend; end\n"
             "end\n"
             "end^\n"
             "SET TERM ; ^\n");
}

void step093(Ctx& c)
{
    const QString table = s("TEMP_PAR_IN_GRP");
    const bool global = c.value(s("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T AND RDB$RELATION_TYPE IN (4, 5)"),
                                {{s("T"), table}})
                            .toInt()
                        > 0;
    // A shared table left by a print that was cut off gives way to the per-connection one.
    if (c.relationExists(table) && !global) c.ddl(s("DROP TABLE TEMP_PAR_IN_GRP"));
    if (!c.relationExists(table))
        c.ddl(s("CREATE GLOBAL TEMPORARY TABLE TEMP_PAR_IN_GRP (ID_GRP INTEGER, ID_SUB INTEGER) ON COMMIT PRESERVE ROWS"));
    // The procedure calls itself, so it is declared first with an empty body.
    const QString text = groupPathProcedure();
    if (!c.procedureExists(s("TEMP_GRP_PATH")) && !CreateProcedure(c, ProcStub(text)))
        throw StepError(s("Nie można utworzyć procedury TEMP_GRP_PATH."));
    if (!CreateProcedure(c, text)) throw StepError(s("Nie można utworzyć procedury TEMP_GRP_PATH."));
}

// A password digest of the form "$argon2id$v=19$m=...,t=...,p=...$salt$hash" needs up to 127 characters.
void step094(Ctx& c)
{
    for (const char* column : {"PAS", "PREV_PASS"}) {
        if (c.columnExists(s("USER_"), QLatin1String(column)) && c.columnLength(s("USER_"), QLatin1String(column)) < 128)
            c.ddl(QStringLiteral("ALTER TABLE USER_ ALTER %1 TYPE VARCHAR(128)").arg(QLatin1String(column)));
    }
}

// The columns of the named index in their order; empty when there is no such index.
QStringList indexColumns(Ctx& c, const QString& name)
{
    db::Statement st(c.conn(), s("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :N ORDER BY RDB$FIELD_POSITION"));
    st.bind(s("N"), name);
    st.execute();
    QStringList columns;
    while (st.next()) columns << st.value(0).toString();
    st.close();
    return columns;
}

// Whether the table has an index on exactly these columns, in this order, whatever its name.
bool indexOnColumns(Ctx& c, const QString& table, const QStringList& columns)
{
    db::Statement st(c.conn(), s("SELECT TRIM(i.RDB$INDEX_NAME), TRIM(sg.RDB$FIELD_NAME) FROM RDB$INDICES i"
                                 " JOIN RDB$INDEX_SEGMENTS sg ON sg.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
                                 " WHERE i.RDB$RELATION_NAME = :T ORDER BY 1, sg.RDB$FIELD_POSITION"));
    st.bind(s("T"), table);
    st.execute();
    QHash<QString, QStringList> indexes;
    while (st.next()) indexes[st.value(0).toString()] << st.value(1).toString();
    st.close();
    for (const QStringList& segments : indexes)
        if (segments == columns) return true;
    return false;
}

struct TIndex {
    const char* name;
    const char* table;
    QStringList columns;
};

// Makes each index once, under its name, unless an index on the same columns is there already or
// the name stands for an index a later step has rebuilt on more columns.
void addIndexes(Ctx& c, std::initializer_list<TIndex> indexes)
{
    for (const TIndex& ix : indexes) {
        const QString table = s(ix.table);
        if (!c.relationExists(table) || indexOnColumns(c, table, ix.columns) || !indexColumns(c, s(ix.name)).isEmpty()) continue;
        c.ddl(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(s(ix.name), table, ix.columns.join(s(", "))));
    }
}

// Indexes of the schedule lines and versions, the demands and the transfers.
void step095(Ctx& c)
{
    addIndexes(c, {
                      {"PB_HARM_J_BUDZET_J", "PB_HARM_J", {s("ID_BUDZET_J")}},
                      {"PB_HARM_J_POZ_HARM_POZ", "PB_HARM_J_POZ", {s("ID_HARM"), s("ID_BUDZET_J_POZ")}},
                      {"PB_ZAPOTRZEB_JB_ROK", "PB_ZAPOTRZEB", {s("ID_JB"), s("ROK")}},
                      {"PB_ZAPOTRZEB_POZ_ZAPOTRZEB", "PB_ZAPOTRZEB_POZ", {s("ID_ZAPOTRZEB")}},
                      {"PB_PRZELEWY_ZAP_PRZELEW", "PB_PRZELEWY_ZAPOTRZEB", {s("ID_PRZELEW")}},
                      {"PB_PRZELEWY_ZAP_ZAP_POZ", "PB_PRZELEWY_ZAPOTRZEB", {s("ID_ZAPOTRZEB_POZ")}},
                      {"PB_BUDZET_J_POZ_IDSPRAW", "PB_BUDZET_J_POZ", {s("IDSPRAW")}},
                  });
}

// Indexes that deletes by position and the searches of new tasks and of a resolution's plans use:
// the financing rows and remarks of a position, plan positions by task and control state, unit
// plans by resolution.
void step096(Ctx& c)
{
    addIndexes(c, {
                      {"PB_ZADANIA_K_IDD", "PB_ZADANIA_K", {s("IDD")}},
                      {"PB_UWAGI_IDD", "PB_UWAGI", {s("IDD")}},
                      {"PB_BUDZET_J_POZ_ZAD_KONTR", "PB_BUDZET_J_POZ", {s("ID_ZADANIA"), s("STAT_KONTR")}},
                      {"PB_BUDZET_J_UCHWALY", "PB_BUDZET_J", {s("ID_UCHWALY")}},
                  });
}

// The repair of financing kinds that runs at every start looks for RODZAJ = 'Z': through an index
// it reads nothing instead of every financing row of every plan.
void step097(Ctx& c) { addIndexes(c, {{"PB_ZADANIA_K_RODZAJ", "PB_ZADANIA_K", {s("RODZAJ")}}}); }

// The other every-start repairs look for financing tasks with an outgoing flow and for unit plans
// neither adopted nor archived: through these indexes they read only such rows instead of every
// task and every unit plan.
void step0971(Ctx& c)
{
    addIndexes(c, {
                      {"PB_ZADANIA_TYP_PRZEPLYW", "PB_ZADANIA", {s("TYP_RF"), s("PRZEPLYW")}},
                      {"PB_BUDZET_J_STATUS", "PB_BUDZET_J", {s("STATUS")}},
                  });
}

// The forecast tables had only their keys: the forecast module reads a version's positions and
// their amounts and indicators by these columns, and the save deletes by them.
void step098(Ctx& c)
{
    addIndexes(c, {
                      {"PB_WPF_PROG_POZ_PROG", "PB_WPF_PROG_POZ", {s("ID_WPF_PROG")}},
                      {"PB_WPF_PROG_WART_IDD", "PB_WPF_PROG_WART", {s("IDD")}},
                      {"PB_WPF_PROG_WSK_IDD", "PB_WPF_PROG_WSK", {s("IDD")}},
                  });
}

// The mapping tables of the exchange had only their keys: every reconciliation looks a pair up by
// the sender and the sender's id, for every entry of every file.
void step0987(Ctx& c)
{
    addIndexes(c, {
                      {"PB_MAPOWANIE_SRC_ZEWN", "PB_MAPOWANIE", {s("ID_ZRODLA"), s("ID_ZEWN")}},
                      {"PB_MAPOWANIE_ZF_SRC_ZEWN", "PB_MAPOWANIE_ZF", {s("ID_ZRODLA"), s("ID_ZEWN")}},
                      {"PB_MAPOWANIE_UCHWALY_SRC_ZEWN", "PB_MAPOWANIE_UCHWALY", {s("ID_ZRODLA"), s("ID_ZEWN")}},
                      {"PB_MAPOWANIE_JED_SRC_ZEWN", "PB_MAPOWANIE_JED", {s("ID_ZRODLA"), s("ID_ZEWN")}},
                      {"PB_MAPOWANIE_TYP_ZF_SRC_ZEWN", "PB_MAPOWANIE_TYP_ZF", {s("ID_ZRODLA"), s("ID_ZEWN")}},
                      {"PB_MAPOWANIE_UE_SRC_ZEWN", "PB_MAPOWANIE_UE", {s("ID_ZRODLA"), s("ID_ZEWN")}},
                      {"PB_MAPOWANIE_WPI_SRC_ZEWN", "PB_MAPOWANIE_WPI", {s("ID_ZRODLA"), s("ID_ZEWN")}},
                      {"PB_MAPOWANIE_GPAR_SRC_ZEWN", "PB_MAPOWANIE_GPAR", {s("ID_ZRODLA"), s("ID_ZEWN")}},
                  });
}

// The seeded plan formulas of the forecast read every position of every plan, of any year, for
// each item and year; rewritten to pick the plan versions first they read only those versions'
// positions. Formulas the user has changed stay.
void step0983(Ctx& c) { RewriteWpfPlanFormulas(c); }

// A type limit belongs to a unit: with the unit in the key two units can each limit the same type
// for one resolution and year.
void step0993(Ctx& c)
{
    if (!c.relationExists(s("PB_LIMITY_WPF_TYP"))) return;
    c.rebuildPrimaryKey(s("PB_LIMITY_WPF_TYP"), s("PB_LIMITY_WPF_TYP_PRIMARY"), {s("ID_TYP"), s("ID_JB"), s("ID_UCHWALY"), s("ROK")});
}

// A unit's plans and a request's lines were reached only through other columns: each unit's
// expected execution went through the plans' status (every unit's plans of that status, for each
// unit) and the balance tested every request line of the county against its list of requests.
void step0994(Ctx& c)
{
    addIndexes(c, {
                      {"PB_BUDZET_J_ID_JB", "PB_BUDZET_J", {s("ID_JB")}},
                      {"PB_WNIOSEK_J_POZ_IDSPRAW", "PB_WNIOSEK_J_POZ", {s("IDSPRAW")}},
                  });
}

// The financing rows' indexes by position (0.96) and by kind (0.97) were of one column each. IDD is
// 0 on every multi-year row (the limits, their changes and the costs incurred), and RODZAJ holds three
// values, but the engine knows only how many distinct keys an index holds: a look-up of one task's
// multi-year rows AND-ed both indexes to the key and read every such row of the county, or every row
// of the kind. With the task as their second column they lead straight to the task's rows and still
// serve what they were made for: the rows of a position and the every-start search for one kind.
// Rebuilt under their names, which mark the steps that made them.
void step0995(Ctx& c)
{
    for (const TIndex& ix : {TIndex{"PB_ZADANIA_K_IDD", "PB_ZADANIA_K", {s("IDD"), s("ID_ZADANIA")}},
                             TIndex{"PB_ZADANIA_K_RODZAJ", "PB_ZADANIA_K", {s("RODZAJ"), s("ID_ZADANIA")}}}) {
        const QString name = s(ix.name);
        const QStringList columns = indexColumns(c, name);
        if (!c.relationExists(s(ix.table)) || columns == ix.columns) continue;
        if (!columns.isEmpty()) c.ddl(QStringLiteral("DROP INDEX %1").arg(name));
        c.ddl(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, s(ix.table), ix.columns.join(s(", "))));
    }
}

// The seeded plan formulas joined, for each position, the version of its task valid at the
// resolution date, which none of their conditions reads: a third of each run's work, and a position
// counted twice where two versions of its task were valid at that date. Formulas the user has
// changed stay.
void step0996(Ctx& c) { DropTaskJoinFromWpfPlanFormulas(c); }

// Which request positions each unit plan version carries: an inclusion adds a request to the
// versions that exist, a version made later receives it only where its command merges it, and
// taking the request back subtracts it only where it was added. A database upgraded here keeps
// what taking back did before: every request included so far counts as carried by every version of
// its unit and resolution that is not archived.
void step0997(Ctx& c)
{
    c.createTable(s("PB_BUDZET_J_WN_POZ"), s("CREATE TABLE PB_BUDZET_J_WN_POZ (IDSPRAW INTEGER NOT NULL, IDD INTEGER NOT NULL,"
                                            " CONSTRAINT PK_PB_BUDZET_J_WN_POZ PRIMARY KEY (IDSPRAW, IDD))"));
    c.strict(s("INSERT INTO PB_BUDZET_J_WN_POZ (IDSPRAW, IDD) SELECT DISTINCT bj.IDSPRAW, p.IDD FROM PB_WNIOSKI wn"
               " JOIN PB_WNIOSEK_J w ON w.ID_UCHWALY = wn.ID_WNIOSKU JOIN PB_WNIOSEK_J_POZ p ON p.IDSPRAW = w.IDSPRAW"
               " JOIN PB_BUDZET_J bj ON bj.ID_UCHWALY = wn.ID_UCHWALY AND bj.ID_JB = wn.ID_JB"
               " WHERE wn.STATUS = 9 AND w.STATUS <> 10 AND p.PRZEPLYW <> 'Z' AND bj.STATUS <> 10"
               " AND NOT EXISTS (SELECT 1 FROM PB_BUDZET_J_WN_POZ c WHERE c.IDSPRAW = bj.IDSPRAW AND c.IDD = p.IDD)"));
}

// A profile that writes nothing stays so: the defaults of the entries added after the profiles were
// seeded gave every profile their write bits, so the read-only one ("Radny") added expected
// execution, approved it and saw the exchange commands. The seeded profiles that write through no
// entry they were seeded with lose those bits. Then the exchange commands that had no right get
// one each, by default granted as they were (not to a profile that writes nothing).
void step0998(Ctx& c)
{
    RepairReadOnlyProfiles(c);
    InsertAndDefault(c, 101, 106);
}

}  // namespace

std::vector<UpgradeStep> UpgradeStepsRulings()
{
    using G = StepGuard;
    return {
        {s("0.91"), G::Rollback, step091},
        {s("0.92"), G::Rollback, step092},
        {s("0.93"), G::Rollback, step093},
        {s("0.94"), G::Rollback, step094},
        {s("0.95"), G::Rollback, step095},
        {s("0.96"), G::Rollback, step096},
        {s("0.97"), G::Rollback, step097},
        {s("0.971"), G::Rollback, step0971},
        {s("0.98"), G::Rollback, step098},
        {s("0.983"), G::Rollback, step0983},
        {s("0.987"), G::Rollback, step0987},
        {s("0.993"), G::Rollback, step0993},
        {s("0.994"), G::Rollback, step0994},
        {s("0.995"), G::Rollback, step0995},
        {s("0.996"), G::Rollback, step0996},
        {s("0.997"), G::Rollback, step0997},
        {s("0.998"), G::Rollback, step0998},
    };
}

}  // namespace tarvo::core
