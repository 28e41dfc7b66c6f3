// Steps 0.53 to 0.80: task versions, paragraph groups of the second generation, plan procedures,
// second-generation schedules, forecast tables and the resolutions behind a view.

#include "core/signin/SecMenuCatalog.h"
#include "core/upgrade/UpgradeProcedures.h"
#include "core/upgrade/UpgradeStepsOld.h"

#include <QDate>

namespace tarvo::core {
namespace {

using Ctx = UpgradeContext;

// Literals with Polish letters go through here. The function s() below turns each byte into one
// character, so a letter that takes two bytes in UTF-8, such as ł, would come out of it as two
// wrong characters.
QString q(const char* s) { return Utf8(s); }
QString s(const char* latin) { return QString::fromLatin1(latin); }

// Column type of a Firebird text blob, kept in one place so that CEL gets the same type in
// PB_ZADANIA_R (0.59) and in PB_ZADANIA (0.62).
const char* const kBlob1 = "BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET WIN1250";

// The name is compared with the stored one exactly. Firebird stores unquoted names in upper case,
// so callers pass IDX_PB_PWYK even where the statement spells it idx_PB_PWYK.
bool indexExists(Ctx& c, const QString& name)
{
    return c.value(s("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N"), {{s("N"), name}}).toInt() > 0;
}

// The name must be the upper-case form of the one inside the statement. With any other spelling
// the check finds nothing and the statement is sent again on a repeated run.
void createIndex(Ctx& c, const QString& name, const QString& sql)
{
    if (!indexExists(c, name)) c.tryDdl(sql);
}

// True when the relation is a view.
bool isView(Ctx& c, const QString& name)
{
    // Firebird lists tables and views together in RDB$RELATIONS. A table has no compiled view
    // definition, so the null test on RDB$VIEW_BLR tells them apart.
    return c.value(s("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N AND RDB$VIEW_BLR IS NOT NULL"),
                   {{s("N"), name}})
               .toInt()
           > 0;
}
// PB_S_GRUPY_PAR and PB_UCHWALY each start as a table and end as a view under the same name.
// Asking only whether the relation exists would answer yes in both states, so the steps that
// replace them ask here.
bool isTable(Ctx& c, const QString& name) { return c.relationExists(name) && !isView(c, name); }

// The special paragraphs, each inserted when missing.
void insertParagraph(Ctx& c, const char* table, const char* par, const char* name, char flow)
{
    const QString t = QLatin1String(table);
    // The test looks at PAR alone, whatever HIST holds. A paragraph that is already there in some
    // version is left as it is, with its own name and flow.
    if (c.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PAR = :P").arg(t), {{s("P"), s(par)}}).toInt() > 0) return;
    // The table name is put into the text because SQL takes no parameter for a relation name; the
    // values are bound. The flow is a single letter: the calls here pass 'W' for S_PARW and 'D'
    // for S_PARD.
    c.tolerant(QStringLiteral("INSERT INTO %1 (PAR, HIST, NAZWA, GPW, DPOCZ, DKON, PRZEPLYW)"
                              " VALUES (:PAR, 0, :NAZWA, 'GMPWZ', DATE '2004-01-01', DATE '2080-12-31', :F)")
                   .arg(t),
               {{s("PAR"), s(par)}, {s("NAZWA"), q(name)}, {s("F"), QString(QLatin1Char(flow))}});
}

void step053(Ctx& c)
{
    c.addColumn(s("PB_WNIOSKI"), s("DATAWERYF"), s("TIMESTAMP"));
    c.addColumn(s("PB_WNIOSKI"), s("WERYFOPER"), s("INTEGER"));
    // The settings object writes every missing program INI key with its default.
    c.ui().writeSettingsDefaults();
}

void step054(Ctx& c)
{
    c.conn().reconnect();
    SetDefaultRights(c, 53, 54);
}

void step055(Ctx& c)
{
    c.conn().reconnect();
    insertParagraph(c, "S_PARW", "G01", "amortyzacja", 'W');
    insertParagraph(c, "S_PARW", "G02", "umorzenia", 'W');
    insertParagraph(c, "S_PARW", "G03", "pozostałe", 'W');
    insertParagraph(c, "S_PARD", "G10", "pokrycie amortyzacji", 'D');
}

// S_PARD is the table that insertParagraph fills with flow 'D', so a 'W' row in it is turned into
// 'D'. A second run finds no such row and changes nothing.
void repairIncomeFlows(Ctx& c) { c.strict(s("UPDATE S_PARD SET PRZEPLYW = 'D' WHERE PRZEPLYW = 'W' ")); }

void step056(Ctx& c)
{
    // These views and procedures go before PB_ZADANIA gets its new columns and key, because
    // Firebird refuses to change what a dependent object still uses. Each is looked up first, so a
    // repeated step passes over those already gone.
    if (c.relationExists(s("V_GRZ"))) c.tryDdl(s("DROP VIEW V_GRZ"));
    if (c.relationExists(s("V_GR_ZADAN"))) c.tryDdl(s("DROP VIEW V_GR_ZADAN"));
    if (c.procedureExists(s("PB_GRUPYZADINSUPD"))) c.tryDdl(s("DROP PROCEDURE PB_GRUPYZADINSUPD"));
    if (c.procedureExists(s("PB_ZADANIAUPDATE"))) c.tryDdl(s("DROP PROCEDURE PB_ZADANIAUPDATE"));

    // Existing tasks become the first version (0) of themselves, valid as the task is.
    const QString zad = s("PB_ZADANIA");
    // The column must be filled and not null before it can join the primary key below. Giving
    // every existing row the same 0 is enough, because ID_ZADANIA alone was telling the rows apart
    // until now.
    c.addNotNullColumn(zad, s("ID_ZHIST"), s("INTEGER"), s("0"), s("UPDATE PB_ZADANIA SET ID_ZHIST = 0 WHERE ID_ZHIST IS NULL"));
    c.addColumn(zad, s("DATAH_OD"), s("DATE"));
    c.addColumn(zad, s("DATAH_DO"), s("DATE"));
    c.addNotNullColumn(zad, s("ID_UCHWALY"), s("INTEGER"), s("0"),
                       s("UPDATE PB_ZADANIA SET ID_UCHWALY = 0 WHERE ID_UCHWALY IS NULL"));
    // From here a task is identified by the pair. Task 17 becomes (17, 0), which leaves room for
    // (17, 1) as another version of the same task. Statements that look for ID_ZADANIA alone can
    // now meet several rows.
    c.rebuildPrimaryKey(zad, s("PB_ZADANIA_PRIMARY"), {s("ID_ZADANIA"), s("ID_ZHIST")});
    // A new number is drawn only when the key arrives as 0. A further version of task 17 is
    // inserted with 17 and keeps it. A null key is not replaced either, since a comparison with
    // null is not true, and the primary key then rejects the row.
    c.ddl(s("ALTER TRIGGER TRIG_PB_ZADANIA ACTIVE BEFORE INSERT POSITION 0 AS\n"
            "BEGIN\n  if (NEW.ID_ZADANIA=0) then NEW.ID_ZADANIA = GEN_ID(GEN_PB,1);\nEND"));
    c.addColumn(s("PB_MAPOWANIE"), s("ID_ZHIST_Z"), s("INTEGER"));
    c.addColumn(s("PB_MAPOWANIE"), s("ID_ZHIST_W"), s("INTEGER"));
    c.ensureConfRow(s("WnZad"), 29, q("Wniosek o zmianę zadania"), 0, QVariant());
    // In Firebird a column added by DDL can be used by data statements once that DDL is committed,
    // so the commit stands before the update that fills DATAH_OD and DATAH_DO.
    c.commit();
    // A row whose DATAH_DO is already set is not touched, so repeating the step does not put such
    // a version back to 0 or overwrite its dates.
    c.strict(s("update PB_ZADANIA set DATAH_OD=DATA_OD,DATAH_DO=DATA_DO,ID_ZHIST=0,ID_UCHWALY=0 WHERE DATAH_DO is null"));
}

void step057(Ctx& c) { InsertAndDefault(c, 74, 74); }

void step058(Ctx& c)
{
    InsertAndDefault(c, 75, 84);
    insertParagraph(c, "S_PARW", "G43", "koszty i prowizje bankowe", 'W');
}

// A view dropped around a change of the columns it shows, then created again with its own text.
void recreateViewAround(Ctx& c, const QString& view, const std::function<void()>& change)
{
    // Stays empty when the view does not exist. In that case only the change runs, and no view is
    // created afterwards.
    QString text;
    if (c.relationExists(view)) {
        // Firebird keeps only the SELECT part of a view in RDB$VIEW_SOURCE. The column names have
        // to be read separately, and both must be read before the drop, which removes them from
        // the system tables.
        const QStringList columns = c.conn().columnNames(view);
        const QString source = c.value(s("SELECT RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :V"), {{s("V"), view}})
                                   .toString();
        // The three values are filled in by one call, in a single pass. A piece of the view's own
        // text such as LIKE '%1' is therefore left alone, which would not hold with three chained
        // calls.
        text = QStringLiteral("CREATE VIEW %1 (%2) AS\n%3").arg(view, columns.join(s(", ")), source.trimmed());
        // Firebird does not let a column change its type while a view depends on it, so the view
        // has to be gone before change() runs.
        c.ddl(QStringLiteral("DROP VIEW %1").arg(view));
    }
    change();
    if (!text.isEmpty()) c.ddl(text);
}

void step059(Ctx& c)
{
    c.addColumn(s("PB_ZADANIA_R"), s("CEL"), s(kBlob1));
    CreateProcedure(c, ProcZadanieAndParent());
    CreateMappingTable(c, s("PB_MAPOWANIE_UE"), s("ID_MAPUE"), s("PB_MAPOWANIE_UE_PRIMARY"), s("TRIG_PB_MAPOWANIE_UE"));
    CreateMappingTable(c, s("PB_MAPOWANIE_WPI"), s("ID_MAPWPI"), s("PB_MAPOWANIE_WPI_PRIMARY"), s("TRIG_PB_MAPOWANIE_WPI"));
    c.addColumn(s("PB_ZADANIA"), s("ID_DYSP"), s("INTEGER"));
    // The column is only ever widened. At 15 characters or more the whole detour through the view
    // is skipped, so a repeated step leaves the view standing.
    if (c.columnLength(s("PB_S_JB"), s("KOD_JB")) < 15) {
        recreateViewAround(c, s("V_PB_S_JB"), [&c] { c.ddl(s("ALTER TABLE PB_S_JB ALTER KOD_JB TYPE VARCHAR(15) ")); });
    }
    // A run ended after the view was dropped and before it was made again left it out (its text
    // went with that run): it is made again as the schema defines it.
    c.createTable(s("V_PB_S_JB"), UnitsView());
    c.addColumn(s("PB_ZADANIA_R"), s("KONTO"), s("CHAR(26) CHARACTER SET WIN1250"));
    c.addColumn(s("PB_ZADANIA"), s("ZAD_LEVEL"), s("INTEGER"));
    c.addColumn(s("PB_ZADANIA"), s("KOD_R"), s("CHAR(15) CHARACTER SET WIN1250"));
    // Tasks from before the levels are top-level tasks.
    c.strict(s("UPDATE PB_ZADANIA SET KOD_R = KOD_Z, ZAD_LEVEL = 1 WHERE ZAD_LEVEL IS NULL"));
    // A task without a parent is stored with 0 and not with null, so that a plain comparison with
    // 0 finds it.
    c.strict(s("update PB_ZADANIA set ZAD_PARENT=0 where ZAD_PARENT is NULL"));
}

void step060(Ctx& c)
{
    // An empty KOD_0 and a null one both count as missing. Groups of type 1 that already have a
    // KOD_0 keep it, and groups of other types are not touched.
    c.tolerant(s("UPDATE PB_S_GRUPYZ SET KOD_0=KOD WHERE (KOD_0 = '' OR KOD_0 IS NULL) AND TYP_GR = 1"));
}

void step061(Ctx& c) { InsertAndDefault(c, 85, 85); }

void step062(Ctx& c)
{
    c.conn().reconnect();
    c.addColumn(s("PB_ZADANIA"), s("CEL"), s(kBlob1));
    c.addColumn(s("PB_ZADANIA"), s("KONTO"), s("CHAR(26) CHARACTER SET WIN1250"));
}

// Used twice in the copy of step 0.63, as the target list and as the select list, so the two
// cannot get out of order. It names what the old table has; ROK_OD, ROK_DO and RODZAJ exist only
// in the new one and are added there.
const char* const kGrupyParColumns = "ID_GRPAR, PRZEPLYW, KOD_GRPAR, NAZWA, DATA_OD, DATA_DO, PARENT, KOD_R, LEVEL_GRP, KOD_0, UWAGI";

// The tables are created from parent to child, because each foreign key needs its target to exist:
// schedules, then their versions, then the positions of a version. Deletes cascade down the same
// path, so removing a schedule removes its versions and their positions.
void createHarmTables(Ctx& c)
{
    c.createTable(s("PB_HARM_KLAS_B"),
                  s("CREATE TABLE PB_HARM_KLAS_B (ROKB CHAR(4) CHARACTER SET WIN1250 NOT NULL, PRZEPLYW CHAR(1) CHARACTER SET WIN1250"
                    " NOT NULL, KLAS_B VARCHAR(255) CHARACTER SET WIN1250, STATUS INTEGER NOT NULL,"
                    " CONSTRAINT PK_HARM_KLAS_B PRIMARY KEY (ROKB, PRZEPLYW))"));
    // The schedules refer to the resolutions' table, wherever they live by now.
    const QString resolutions = isTable(c, s("PB_UCHWALY_N")) ? s("PB_UCHWALY_N") : s("PB_UCHWALY");
    // Deleting a year or a unit deletes its schedules, while deleting a resolution only clears
    // ID_UCHWALY, which is why that column may be null. The target is chosen above because a
    // foreign key cannot refer to a view, and PB_UCHWALY is one after step 0.80.
    c.createTable(s("PB_HARMONOGRAMY"),
                  WithText("CREATE TABLE PB_HARMONOGRAMY (ID_HARMONOGRAMY INTEGER NOT NULL, DATA_H DATE NOT NULL,"
                           " ROKB CHAR(4) CHARACTER SET WIN1250 NOT NULL, ID_JB INTEGER NOT NULL, ID_UCHWALY INTEGER, UWAGI %TEXT%,"
                           " CONSTRAINT PK_HARMONOGRAMY PRIMARY KEY (ID_HARMONOGRAMY),"
                           " CONSTRAINT FK_HARMONOGRAMY_ROKB FOREIGN KEY (ROKB) REFERENCES PB_LATA (ROKB)"
                           " ON UPDATE CASCADE ON DELETE CASCADE,"
                           " CONSTRAINT FK_HARMONOGRAMY_ID_JB FOREIGN KEY (ID_JB) REFERENCES PB_S_JB (ID_JB)"
                           " ON UPDATE CASCADE ON DELETE CASCADE,"
                           " CONSTRAINT FK_HARMONOGRAMY_ID_UCHWALY FOREIGN KEY (ID_UCHWALY) REFERENCES %RES% (ID_UCHWALY)"
                           " ON UPDATE CASCADE ON DELETE SET NULL)")
                      .replace(s("%RES%"), resolutions));
    // Builds four constraints from one pattern: START gives FK_HARM_WERSJE_START_USER on column
    // START_USER. Deleting a user sets the column to null, so none of the four may be declared NOT
    // NULL, even where the matching date is. Each piece begins with its own comma, so the
    // placeholder follows the last constraint directly.
    QString userFks;
    for (const char* who : {"START", "LAST", "ZATW", "WYS"}) {
        userFks += QStringLiteral(", CONSTRAINT FK_HARM_WERSJE_%1_USER FOREIGN KEY (%1_USER) REFERENCES USER_ (ID)"
                                  " ON UPDATE CASCADE ON DELETE SET NULL")
                       .arg(QLatin1String(who));
    }
    c.createTable(s("PB_HARM_WERSJE"),
                  WithText("CREATE TABLE PB_HARM_WERSJE (ID_HARM_WERSJE INTEGER NOT NULL, ID_HARMONOGRAMY INTEGER NOT NULL,"
                           " WERSJA INTEGER NOT NULL, STATUS INTEGER NOT NULL, START_DATE TIMESTAMP NOT NULL, START_USER INTEGER,"
                           " LAST_DATE TIMESTAMP NOT NULL, LAST_USER INTEGER, ZATW_DATE TIMESTAMP, ZATW_USER INTEGER,"
                           " WYS_DATE TIMESTAMP, WYS_USER INTEGER, UWAGI %TEXT%,"
                           " CONSTRAINT PK_HARM_WERSJE PRIMARY KEY (ID_HARM_WERSJE),"
                           " CONSTRAINT FK_HARM_WERSJE_ID_HARMONOGRAMY FOREIGN KEY (ID_HARMONOGRAMY)"
                           " REFERENCES PB_HARMONOGRAMY (ID_HARMONOGRAMY) ON UPDATE CASCADE ON DELETE CASCADE%FKS%)")
                      .replace(s("%FKS%"), userFks));
    // Twelve amount columns, M1 to M12, each with a leading comma so that they can follow ID_ZF
    // directly.
    QString months;
    for (int m = 1; m <= 12; ++m) months += QStringLiteral(", M%1 DOUBLE PRECISION").arg(m);
    // The version is the only foreign key here. The group, task and source columns have none,
    // which allows the 0 that step 0.67 writes into them for "not set"; a foreign key would reject
    // it.
    c.createTable(s("PB_HARM_POS"),
                  s("CREATE TABLE PB_HARM_POS (ID_HARM_POS INTEGER NOT NULL, ID_HARM_WERSJE INTEGER NOT NULL,"
                    " PRZEPLYW CHAR(1) CHARACTER SET WIN1250, DZIAL CHAR(3) CHARACTER SET WIN1250,"
                    " ROZDZIAL CHAR(5) CHARACTER SET WIN1250, ID_GR_PAR INTEGER, PAR CHAR(3) CHARACTER SET WIN1250,"
                    " PAR4 CHAR(1) CHARACTER SET WIN1250, ID_GR_ZAD INTEGER, ID_ZADANIA INTEGER, ID_GR_ZF INTEGER, ID_ZF INTEGER")
                      + months
                      + s(", CONSTRAINT PK_HARM_POS PRIMARY KEY (ID_HARM_POS),"
                          " CONSTRAINT FK_HARM_POS_ID_HARM_WERSJE FOREIGN KEY (ID_HARM_WERSJE) REFERENCES PB_HARM_WERSJE (ID_HARM_WERSJE)"
                          " ON UPDATE CASCADE ON DELETE CASCADE)"));
    c.createKeyTrigger(s("TRIG_PB_HARMONOGRAMY_ID"), s("PB_HARMONOGRAMY"), s("ID_HARMONOGRAMY"));
    c.createKeyTrigger(s("TRIG_PB_HARM_WERSJE_ID"), s("PB_HARM_WERSJE"), s("ID_HARM_WERSJE"));
    c.createKeyTrigger(s("TRIG_PB_HARM_POS_ID"), s("PB_HARM_POS"), s("ID_HARM_POS"));
}

// Paragraph groups move into PB_S_GRUPY_PAR_X and the old name becomes a view over the new
// arrangement. The order is fixed: copy, commit, drop the table, create the view, then the
// procedures. Each part looks at what is already there, so an interrupted run can be repeated.
void step063(Ctx& c)
{
    c.createTable(s("PB_S_GRUPY_PAR_X"),
                  WithText("CREATE TABLE PB_S_GRUPY_PAR_X (ID_GRPAR INTEGER NOT NULL, PRZEPLYW CHAR(1) CHARACTER SET WIN1250,"
                           " KOD_GRPAR CHAR(6) CHARACTER SET WIN1250, NAZWA VARCHAR(250) CHARACTER SET WIN1250, DATA_OD DATE,"
                           " DATA_DO DATE, PARENT INTEGER, KOD_R CHAR(12) CHARACTER SET WIN1250, LEVEL_GRP INTEGER,"
                           " KOD_0 CHAR(6) CHARACTER SET WIN1250, UWAGI %TEXT%, ROK_OD CHAR(4) CHARACTER SET WIN1250,"
                           " ROK_DO CHAR(4) CHARACTER SET WIN1250, RODZAJ INTEGER,"
                           " CONSTRAINT PB_S_GRUPY_PAR_X_PRIMARY PRIMARY KEY (ID_GRPAR))"));
    if (isTable(c, s("PB_S_GRUPY_PAR"))) {
        // The copy keeps the keys (the trigger comes after it); an empty date reads as the zero date.
        const QString cols = s(kGrupyParColumns);
        // The years are stored as text of four characters: a start date in 2011 gives '2011' and a
        // missing one gives '1899'. Only the year columns get this replacement, and DATA_OD and
        // DATA_DO themselves are copied as they are, null included. Groups whose key is already in
        // the new table are skipped, so a repeat adds no duplicates.
        c.strict(QStringLiteral("INSERT INTO PB_S_GRUPY_PAR_X (%1, ROK_OD, ROK_DO, RODZAJ)\n"
                                "SELECT %1, LPAD(EXTRACT(YEAR FROM COALESCE(DATA_OD, DATE '1899-12-30')), 4, '0'),\n"
                                "  LPAD(EXTRACT(YEAR FROM COALESCE(DATA_DO, DATE '1899-12-30')), 4, '0'), 0\n"
                                "FROM PB_S_GRUPY_PAR g\n"
                                "WHERE NOT EXISTS (SELECT 1 FROM PB_S_GRUPY_PAR_X x WHERE x.ID_GRPAR = g.ID_GRPAR)")
                     .arg(cols));
        // The copied rows must be permanent before the old table is dropped further down;
        // otherwise an interruption could lose both.
        c.commit();
    }
    c.createKeyTrigger(s("TRIG_PB_S_GRUPY_PAR_X"), s("PB_S_GRUPY_PAR_X"), s("ID_GRPAR"));
    // A table and a view share one name space in Firebird, so the table has to give up the name
    // before the view can take it.
    if (isTable(c, s("PB_S_GRUPY_PAR"))) c.ddl(s("DROP TABLE PB_S_GRUPY_PAR"));
    if (!c.relationExists(s("PB_S_GRUPY_PAR"))) c.ddl(ViewGrupyPar());
    // The list has called procedures before their callers, and creation follows it from the front;
    // step 0.80 drops them in the reverse order. The result of each creation is not examined here,
    // whereas 0.80 stops when a missing one cannot be created.
    for (const QString& name : PlanProcedureNames()) CreateProcedure(c, PlanProcedureText(name));
    createHarmTables(c);
}

void step065(Ctx& c)
{
    CreateMappingTable(c, s("PB_MAPOWANIE_GPAR"), s("ID_MAP"), s("PB_MAPOWANIE_GPAR_PRIMARY"), s("TRIG_PB_MAPOWANIE_GPAR"));
}

// Hides the wait window however the step ends.
struct WaitWindow {
    explicit WaitWindow(Ctx& c, const QString& text) : ui(c.ui()) { ui.showWait(text); }
    ~WaitWindow() { ui.hideWait(); }
    UpgradeUi& ui;
};

void step066(Ctx& c)
{
    UpdateSecMenuRows(c, 16, 16);
    // The object needs a name: an unnamed temporary would be destroyed at the end of this
    // statement and hide the window before the work starts.
    WaitWindow wait(c, q("Naprawianie źródeł finansowania.\r\n\r\nMoże to potrwać nawet kilkadziesiąt minut."));
    // All pairs are read into memory and the query is closed before the first update, because the
    // updates change PB_ZADANIA_K, the table the query reads.
    QList<QPair<QVariant, QVariant>> rows;
    {
        // The inequality is not true when either task number is null, so such cost rows are not
        // selected. DISTINCT folds several plan positions that share one IDD and one task into a
        // single update.
        db::Statement st(c.conn(), s("select distinct b.IDD, b.ID_ZADANIA from PB_BUDZET_J_POZ b join PB_ZADANIA_K z"
                                     " on b.IDD = z.IDD and b.ID_ZADANIA <> z.ID_ZADANIA"));
        st.execute();
        while (st.next()) rows.append({st.value(0), st.value(1)});
        st.close();
    }
    c.ui().setWaitProgressMax(int(rows.size()));
    // Each cost row takes the task of the plan position it belongs to; a row that cannot is passed over.
    for (const auto& row : rows) {
        // A DbError costs this one row, and the progress still advances, so the bar reaches its
        // maximum. Any other exception leaves the step, and the destructor of WaitWindow hides the
        // window on the way out.
        try {
            c.strict(s("update PB_ZADANIA_K set ID_ZADANIA = :Z where IDD = :IDD"), {{s("Z"), row.second}, {s("IDD"), row.first}});
        } catch (const db::DbError& e) {
            c.ui().log(QStringLiteral("passed over: %1").arg(e.text()));
        }
        c.ui().stepWaitProgress();
    }
}

void step067(Ctx& c)
{
    // Step 0.63 created these columns without NOT NULL. In SQL a null equals nothing, not even
    // another null, so two positions that both lack a paragraph would not match on a plain
    // comparison; with a fixed empty value they do.
    for (const char* col : {"DZIAL", "ROZDZIAL", "PAR", "PAR4"})
        c.strict(QStringLiteral("UPDATE PB_HARM_POS SET %1 = '' WHERE %1 IS NULL").arg(QLatin1String(col)));
    for (const char* col : {"ID_GR_PAR", "ID_GR_ZAD", "ID_ZADANIA", "ID_GR_ZF", "ID_ZF"})
        c.strict(QStringLiteral("UPDATE PB_HARM_POS SET %1 = 0 WHERE %1 IS NULL").arg(QLatin1String(col)));
}

void step068(Ctx& c)
{
    // The key column is passed by itself and is not repeated in the column text. The same holds
    // for the other createKeyedTable calls here.
    c.createKeyedTable(s("USER_HIST"), s("ID"), {}, s("TRIG_USER_HIST_ID"),
                       WithText("USER_ID INTEGER NOT NULL, OPER_TYPE SMALLINT NOT NULL, LAST_VALUE VARCHAR(50) CHARACTER SET WIN1250,"
                                " OPER_DATE DATE NOT NULL, OPERATOR INTEGER, NOTE %TEXT%"));
}

void step069(Ctx& c)
{
    // The table has no primary key and no required column, so a note may lack an IDD. The update
    // in step 0.70 leaves those notes out.
    c.createTable(s("PB_UWAGI"), WithText("CREATE TABLE PB_UWAGI (IDD INTEGER, IDSPRAW INTEGER, ID_ZF INTEGER, ID_UCHWALY INTEGER,"
                                          " KOD VARCHAR(4) CHARACTER SET WIN1250, PRZEPLYW CHAR(1) CHARACTER SET WIN1250, UWAGI %TEXT%)"));
}

void step070(Ctx& c)
{
    // Each note takes IDSPRAW from the request position with the same IDD. When there is no such
    // position the subquery gives null, which replaces what the note had. Two positions with one
    // IDD would make the whole statement fail, since a subquery used as a value may return one row
    // at most.
    c.tolerant(s("update PB_UWAGI p set p.IDSPRAW=(select n.IDSPRAW from PB_WNIOSEK_J_POZ n where n.IDD=p.IDD) where p.IDD is not null "));
}

void step071(Ctx& c)
{
    c.addColumn(s("PB_S_KONTR"), s("KONTO"), s("VARCHAR(50) CHARACTER SET WIN1250"));
    createIndex(c, s("IDX_PB_PWYK"), s("create index idx_PB_PWYK on PB_PWYK_J(ID_PWYK)"));
    createIndex(c, s("IDX_PB_PWYK_J"), s("create index idx_PB_PWYK_J on PB_PWYK_J_POZ(ID_PWYK_J)"));
}

void step072(Ctx& c) { c.addColumn(s("PB_PWYK"), s("TYP_WYK"), s("INTEGER")); }

// Fills the column that 0.72 added, so the order of the two steps matters. Rows that already have
// a type keep it.
void step073(Ctx& c) { c.strict(s("UPDATE PB_PWYK SET TYP_WYK=1 where TYP_WYK IS NULL ")); }

void step074(Ctx& c)
{
    for (const char* table : {"PB_BUDZET_J", "PB_WNIOSEK_J"}) {
        c.addColumn(QLatin1String(table), s("WERYFOPER"), s("INTEGER"));
        c.addColumn(QLatin1String(table), s("DATAWERYF"), s("TIMESTAMP"));
    }
}

void step075(Ctx& c)
{
    c.addColumn(s("PB_S_GRUPY_PAR_X"), s("PAR4G"), s("INTEGER"));
    // Step 0.76 translates this code into a set of digits and skips a null, so every group needs a
    // value by then.
    c.strict(s("UPDATE PB_S_GRUPY_PAR_X SET PAR4G = 0 WHERE PAR4G IS NULL"));
}

void step076(Ctx& c)
{
    c.addColumn(s("PB_S_GRUPY_PAR_X"), s("PAR4GSET"), s("VARCHAR(10) CHARACTER SET WIN1250"));
    // Each code is spelled out as its digits: 2 becomes '123456789', everything but 0. The longest
    // set has ten digits and fills the column exactly. A CASE without ELSE gives null for an
    // unlisted code, so the range test leaves such rows out, and a set that is already stored is
    // not overwritten.
    c.strict(s("UPDATE PB_S_GRUPY_PAR_X SET PAR4GSET = CASE PAR4G WHEN 0 THEN '0123456789' WHEN 1 THEN '0'"
               " WHEN 2 THEN '123456789' WHEN 3 THEN '89' END WHERE PAR4GSET IS NULL AND PAR4G BETWEEN 0 AND 3"));
}

void step077(Ctx& c)
{
    c.createKeyedTable(s("PB_WNIOSKI_WPI"), s("ID_WNIOSKU"), s("PB_WNIOSKI_WPI_PRIMARY"), s("TRIG_PB_WNIOSKI_WPI"),
                       WithText("ID_JB INTEGER, ROKB CHAR(4), STATUS INTEGER, PODTYP INTEGER, UWAGI %TEXT%, UWAGIJST %TEXT%,"
                                " DATA_W DATE, NR_W CHAR(25), TRESC_W %TEXT%, ID_DECYD INTEGER, ID_UCHWALY INTEGER, DATAROZP DATE,"
                                " STARTOPER INTEGER, LASTMODIFY TIMESTAMP, LASTOPERMOD INTEGER, DATAZATW DATE, ZATWOPER INTEGER,"
                                " DECYZJAJST TIMESTAMP, DECYZJAJST_OPER INTEGER, DATAWYS DATE, DATAWYSJST DATE,"
                                " DATAWERYF TIMESTAMP, WERYFOPER INTEGER"));
    // The pair in the key allows a task once per request. There is no foreign key, so the database
    // does not remove these rows, or those of the next table, when the request is deleted.
    c.createTable(s("PB_WNIOSKI_WPI_ZAD"),
                  WithText("CREATE TABLE PB_WNIOSKI_WPI_ZAD (ID_WNIOSKU INTEGER NOT NULL, ID_ZADANIA INTEGER NOT NULL, UWAGI %TEXT%,"
                           " STAT_KONTR CHAR(4) CHARACTER SET WIN1250 NOT NULL,"
                           " CONSTRAINT PB_WNIOSKI_WPI_ZAD_PRIMARY PRIMARY KEY (ID_WNIOSKU, ID_ZADANIA))"));
    // The key has four parts, so one amount is held for a given request, task, source and year; a
    // second amount for the same four must be an update.
    c.createTable(s("PB_WNIOSKI_WPI_ZF"),
                  s("CREATE TABLE PB_WNIOSKI_WPI_ZF (ID_WNIOSKU INTEGER NOT NULL, ID_ZADANIA INTEGER NOT NULL, ID_ZF INTEGER NOT NULL,"
                    " ROK CHAR(4) CHARACTER SET WIN1250 NOT NULL, KWOTA DOUBLE PRECISION,"
                    " CONSTRAINT PB_WNIOSKI_WPI_ZF_PRIMARY PRIMARY KEY (ID_WNIOSKU, ID_ZADANIA, ID_ZF, ROK))"));
    c.createKeyedTable(s("PB_S_TYPY_WPF"), s("ID"), s("PB_S_TYPY_WPF_PRIMARY"), s("TRIG_PB_S_TYPY_WPF"),
                       s("KOD VARCHAR(15) CHARACTER SET WIN1250 NOT NULL, NAZWA VARCHAR(50) CHARACTER SET WIN1250 NOT NULL,"
                         " DATA_OD DATE NOT NULL, DATA_DO DATE NOT NULL"));
    c.addColumn(s("PB_ZADANIA"), s("TYP_WPF"), s("INTEGER"));
}

void step078(Ctx& c)
{
    const struct { const char* kod; const char* nazwa; } types[] = {
        {"zad.inw.", "uofp art 226, ust 4, pkt1"}, {"ue", "uofp art 226, ust 4, pkt1a"}, {"ppp", "uofp art 226, ust 4, pkt1b"},
        {"umowy", "uofp art 226, ust 4, pkt2"},    {"gwarancje", "uofp art 226, ust 4, pkt3"}};
    for (const auto& t : types) {
        // Looked up by code, because the numeric ID is given by the database and differs between
        // installations. A type whose name or dates were edited is kept.
        if (c.value(s("SELECT COUNT(*) FROM PB_S_TYPY_WPF WHERE KOD = :K"), {{s("K"), s(t.kod)}}).toInt() > 0) continue;
        // ID is sent as 0 and the trigger made in step 0.77 has to replace it. Without the trigger
        // the second type would collide with the first on the primary key.
        c.tolerant(s("INSERT INTO PB_S_TYPY_WPF (ID, KOD, NAZWA, DATA_OD, DATA_DO) VALUES (0, :K, :N, DATE '2010-01-01', DATE '2080-12-31')"),
                   {{s("K"), s(t.kod)}, {s("N"), s(t.nazwa)}});
    }
}

// ---------- 0.80 ----------

// One part of 0.80: its failure is rolled back and logged, and the next part runs.
void guarded(Ctx& c, const std::function<void()>& part)
{
    // The commit is inside the try block, so a failure that shows up only at commit is handled
    // like one in the part itself. Every part is its own transaction, and a rollback cannot undo
    // parts that ran before it. The caller is not told of a failure; it appears only in the log.
    try {
        part();
        c.commit();
    } catch (const db::DbError& e) {
        c.conn().rollback();
        c.ui().log(QStringLiteral("passed over: %1").arg(e.text()));
    }
}

// The switch splits this text at a comma followed by one space, so that separator must be kept
// exactly, including where two of the literals meet.
const char* const kUchwalyColumns =
    "ID_UCHWALY, ROKB, STATUS, TYPSPR, DATAROZP, DATAZATW, LASTMODIFY, UWAGI, PODSTAWAP, DATA_U, NR_U, TRESC_U, ID_DECYD,"
    " DATA_UOD, PODTYP, STATUS_H, KOLEJ_U, STARTOPER, LASTOPERMOD, ZATWOPER, ID_PWYK";

// The procedures that databases with the accounting module have; they outlive the switch with
// their own text, which is parked in their description while a stub stands in for them.
const char* const kKeptProcedures[] = {"WYDRUK_RB28", "GET_PLAN_NA_DZIEN_DRP"};
// A description that starts with this text tells both functions below that the procedure's real
// body is stored in it. A database left by an interrupted run still carries the text, so changing
// it would make that body unrecognisable.
const QString kParkedMarker = QStringLiteral("-- parked body --\n");

// Turns a field record from the system tables back into the type as written in SQL, because the
// header has to be issued again as text. An unknown type throws, and since the header is built
// before any statement is sent, the procedure is then still untouched.
QString typeText(Ctx& c, const QString& fieldSource)
{
    db::Statement st(c.conn(), s("SELECT f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_SCALE, f.RDB$FIELD_PRECISION,"
                                 " f.RDB$CHARACTER_LENGTH, TRIM(cs.RDB$CHARACTER_SET_NAME)"
                                 " FROM RDB$FIELDS f LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
                                 " WHERE f.RDB$FIELD_NAME = :F"));
    st.bind(s("F"), fieldSource);
    st.execute();
    if (!st.next()) throw StepError(QStringLiteral("Brak typu parametru %1.").arg(fieldSource));
    const int type = st.value(0).toInt();
    const int sub = st.value(1).toInt();
    const int scale = st.value(2).toInt();
    const int precision = st.value(3).toInt();
    const int length = st.value(4).toInt();
    const QString charset = st.value(5).toString();
    st.close();
    const QString cs = charset.isEmpty() ? QString() : QStringLiteral(" CHARACTER SET ") + charset;
    // Firebird stores NUMERIC and DECIMAL as whole numbers with a negative scale. Type 16 with
    // subtype 1, precision 15 and scale -2 becomes NUMERIC(15, 2). The subtype is tested as well,
    // so that NUMERIC(9, 0), whose scale is 0, does not turn into INTEGER.
    if ((type == 7 || type == 8 || type == 16) && (scale < 0 || sub > 0))
        return QStringLiteral("%1(%2, %3)").arg(sub == 2 ? s("DECIMAL") : s("NUMERIC")).arg(precision).arg(-scale);
    switch (type) {
    case 7: return s("SMALLINT");
    case 8: return s("INTEGER");
    case 16: return s("BIGINT");
    case 10: return s("FLOAT");
    case 27: return s("DOUBLE PRECISION");
    case 12: return s("DATE");
    case 13: return s("TIME");
    case 35: return s("TIMESTAMP");
    // The length is the character count read from RDB$CHARACTER_LENGTH. The byte length would be
    // too large for a character set with several bytes per character.
    case 14: return QStringLiteral("CHAR(%1)").arg(length) + cs;
    case 37: return QStringLiteral("VARCHAR(%1)").arg(length) + cs;
    // A character set is valid for a text blob, subtype 1, and is left out for the others.
    case 261: return QStringLiteral("BLOB SUB_TYPE %1").arg(sub) + (sub == 1 ? cs : QString());
    }
    throw StepError(QStringLiteral("Nieznany typ parametru %1.").arg(fieldSource));
}

// "CREATE OR ALTER PROCEDURE name (inputs) RETURNS (outputs)" from the system tables.
QString procedureHeader(Ctx& c, const QString& name)
{
    struct Param {
        QString name, source;
        int kind;
    };
    QList<Param> params;
    {
        // Inputs have parameter type 0 and sort before the outputs. Within each kind the number
        // gives the declared position, which must be kept because callers pass arguments by
        // position. The names are trimmed because the system tables pad them with blanks.
        db::Statement st(c.conn(), s("SELECT TRIM(RDB$PARAMETER_NAME), TRIM(RDB$FIELD_SOURCE), RDB$PARAMETER_TYPE"
                                     " FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME = :P"
                                     " ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
        st.bind(s("P"), name);
        st.execute();
        while (st.next()) params.append({st.value(0).toString(), st.value(1).toString(), st.value(2).toInt()});
        st.close();
    }
    QStringList in, out;
    for (const Param& p : params) {
        // A parameter declared by a domain keeps it; the others get their type spelled out.
        const QString type = p.source.startsWith(s("RDB$")) ? typeText(c, p.source) : p.source;
        (p.kind == 0 ? in : out) << p.name + QLatin1Char(' ') + type;
    }
    QString header = QStringLiteral("CREATE OR ALTER PROCEDURE %1").arg(name);
    // Firebird does not accept an empty pair of brackets, so a procedure without inputs or without
    // outputs gets no such part at all.
    if (!in.isEmpty()) header += QStringLiteral(" (%1)").arg(in.join(s(", ")));
    if (!out.isEmpty()) header += QStringLiteral("\nRETURNS (%1)").arg(out.join(s(", ")));
    return header;
}

// COMMENT ON accepts only a literal, so the text cannot be bound as a parameter. Each apostrophe
// is doubled: a body with 'A' in it becomes ''A'' inside the outer quotes and is stored again as
// 'A'.
QString quoted(const QString& text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), s("''")) + QLatin1Char('\''); }

// Replaces the bodies with stubs that mention no table, so that these procedures no longer hold on
// to PB_UCHWALY when it is dropped. Their names and parameters stay, which keeps whatever calls
// them valid.
void parkKeptProcedures(Ctx& c)
{
    for (const char* p : kKeptProcedures) {
        const QString name = s(p);
        if (!c.procedureExists(name)) continue;
        const QString note = c.value(s("SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :P"), {{s("P"), name}}).toString();
        // Without this test a second run would take the stub for the real body and store it over
        // the parked text.
        if (note.startsWith(kParkedMarker)) continue;  // parked by an earlier, interrupted run
        const QString body = c.value(s("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :P"), {{s("P"), name}})
                                 .toString();
        const QString header = procedureHeader(c, name);
        // The body is saved before the next statement replaces it, so there is no moment at which
        // its text exists nowhere. The switch relies on the description surviving CREATE OR ALTER.
        c.ddl(QStringLiteral("COMMENT ON PROCEDURE %1 IS %2").arg(name, quoted(kParkedMarker + body)));
        // The condition is never true, so the stub returns no rows. SUSPEND is still written in it
        // because Firebird decides by its presence whether a procedure can be selected from.
        c.ddl(header + s("\nAS\nBEGIN\n  IF (1 = 0) THEN SUSPEND;\nEND"));
    }
}

// Has to run after the view PB_UCHWALY and the plan procedures exist again, because Firebird
// resolves the names in a body when it compiles it.
void restoreKeptProcedures(Ctx& c)
{
    for (const char* p : kKeptProcedures) {
        const QString name = s(p);
        if (!c.procedureExists(name)) continue;
        const QString note = c.value(s("SELECT RDB$DESCRIPTION FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :P"), {{s("P"), name}}).toString();
        if (!note.startsWith(kParkedMarker)) continue;
        // The header is read from the stub, which was created with the same parameters as the real
        // procedure. Cutting off the marker leaves the body exactly as it was read.
        c.ddl(procedureHeader(c, name) + s("\nAS\n") + note.mid(kParkedMarker.size()));
        // Cleared last: if the run ends before this, the marker is still there and the next run
        // restores the same body once more.
        c.ddl(QStringLiteral("COMMENT ON PROCEDURE %1 IS NULL").arg(name));
    }
}

// The table the foreign key's unique key belongs to; empty when there is no such key.
QString foreignKeyTarget(Ctx& c, const QString& constraint)
{
    // A foreign key record names the unique constraint it points at, not the table, so a second
    // lookup turns that constraint into its relation.
    return c.value(s("SELECT TRIM(uq.RDB$RELATION_NAME) FROM RDB$REF_CONSTRAINTS rc"
                     " JOIN RDB$RELATION_CONSTRAINTS uq ON uq.RDB$CONSTRAINT_NAME = rc.RDB$CONST_NAME_UQ"
                     " WHERE rc.RDB$CONSTRAINT_NAME = :C"),
                   {{s("C"), constraint}})
        .toString();
}

// The resolutions move into PB_UCHWALY_N behind the view PB_UCHWALY. Each part runs only when it
// is not yet done, so an interrupted switch goes on where it stopped at the next start.
void switchResolutions(Ctx& c)
{
    const QString n = s("PB_UCHWALY_N");
    c.createTable(n, WithText("CREATE TABLE PB_UCHWALY_N (ID_UCHWALY INTEGER NOT NULL, ROKB CHAR(4) CHARACTER SET WIN1250,"
                              " STATUS INTEGER, TYPSPR CHAR(4) CHARACTER SET WIN1250, DATAROZP DATE, DATAZATW DATE,"
                              " LASTMODIFY TIMESTAMP, UWAGI %TEXT%, PODSTAWAP %TEXT%, DATA_U DATE, NR_U CHAR(25) CHARACTER SET WIN1250,"
                              " TRESC_U %TEXT%, ID_DECYD INTEGER, DATA_UOD DATE, PODTYP INTEGER DEFAULT 0,"
                              " STATUS_H INTEGER DEFAULT 1 NOT NULL, KOLEJ_U INTEGER DEFAULT 1 NOT NULL, STARTOPER INTEGER,"
                              " LASTOPERMOD INTEGER, ZATWOPER INTEGER, ID_PWYK INTEGER,"
                              " CONSTRAINT PB_UCHWALY_PRIMARY_N PRIMARY KEY (ID_UCHWALY))"));
    const QString trigger = s("TRIG_PB_UCHWALY_N");
    // Read once and kept, since both blocks below must act on the same answer: the first copies
    // the rows, the second drops the table. On a run resumed after the drop it is false, and
    // neither happens.
    const bool tableStill = isTable(c, s("PB_UCHWALY"));
    if (tableStill) {
        // Copied by name with their keys; rows an interrupted run copied already stay as they are.
        QStringList cols;
        // An older PB_UCHWALY may lack some of these columns. One that is left out takes its
        // default in the new table, so without KOLEJ_U every resolution gets 1; a column with no
        // default becomes null.
        for (const QString& col : s(kUchwalyColumns).split(s(", ")))
            if (c.columnExists(s("PB_UCHWALY"), col)) cols << col;
        const bool triggerThere = c.triggerExists(trigger);
        // The trigger is there only when an earlier run got past creating it. It is switched off
        // for the copy so that the resolutions keep the numbers that other tables refer to.
        if (triggerThere) c.ddl(QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(trigger));
        c.strict(QStringLiteral("INSERT INTO PB_UCHWALY_N (%1) SELECT %1 FROM PB_UCHWALY u"
                                " WHERE NOT EXISTS (SELECT 1 FROM PB_UCHWALY_N n WHERE n.ID_UCHWALY = u.ID_UCHWALY)")
                     .arg(cols.join(s(", "))));
        // Makes the copy permanent before any later part can remove the original rows.
        c.commit();
        if (triggerThere) c.ddl(QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(trigger));
    }
    c.createKeyTrigger(trigger, n, s("ID_UCHWALY"));

    const QString fk = s("FK_HARMONOGRAMY_ID_UCHWALY");
    // The key has to leave the old table, because Firebird will not drop a table that a foreign
    // key refers to. It is added after the copy, since adding it checks the existing schedules
    // against PB_UCHWALY_N. Three cases follow from the target: the new table means done, another
    // table means drop and add, empty means add only.
    if (c.relationExists(s("PB_HARMONOGRAMY")) && foreignKeyTarget(c, fk) != n) {
        if (!foreignKeyTarget(c, fk).isEmpty()) c.ddl(QStringLiteral("ALTER TABLE PB_HARMONOGRAMY DROP CONSTRAINT %1").arg(fk));
        c.ddl(QStringLiteral("ALTER TABLE PB_HARMONOGRAMY ADD CONSTRAINT %1 FOREIGN KEY (ID_UCHWALY) REFERENCES PB_UCHWALY_N"
                             " (ID_UCHWALY) ON UPDATE CASCADE ON DELETE SET NULL")
                  .arg(fk));
    }

    if (tableStill) {
        // A fresh attachment holds no metadata of the table that is about to go.
        c.conn().reconnect();
        // Both kinds of procedure must let go of PB_UCHWALY before it is dropped: the kept ones
        // become stubs, and the plan procedures are removed and later created from the program's
        // own text.
        parkKeptProcedures(c);
        QStringList names = PlanProcedureNames();
        std::reverse(names.begin(), names.end());  // callers before the procedures they call
        for (const QString& name : names)
            if (c.procedureExists(name)) c.ddl(QStringLiteral("DROP PROCEDURE %1").arg(name));
        if (c.triggerExists(s("TRIG_PB_UCHWALY"))) c.ddl(s("DROP TRIGGER TRIG_PB_UCHWALY"));
        c.ddl(s("DROP TABLE PB_UCHWALY"));
    }
    // The view takes over the freed name, so statements that read PB_UCHWALY still find it. It
    // comes before the procedures, which are compiled against it.
    if (!c.relationExists(s("PB_UCHWALY"))) c.ddl(ViewUchwaly());
    // Runs on every start of the switch, not just after a drop. Procedures that an interrupted run
    // had already created are left alone and the missing ones are added. A failure throws, so the
    // parked bodies stay parked until a later run gets through.
    for (const QString& name : PlanProcedureNames()) {
        if (!c.procedureExists(name) && !CreateProcedure(c, PlanProcedureText(name)))
            throw StepError(QStringLiteral("Nie można utworzyć procedury %1.").arg(name));
    }
    restoreKeptProcedures(c);
}

void step080(Ctx& c)
{
    guarded(c, [&c] {
        // IS DISTINCT FROM treats a null KOD_0 as different and fills it, which a plain inequality
        // would miss. The blank at the end of the codes makes no difference, because SQL compares
        // CHAR values as if padded to equal length.
        c.strict(s("UPDATE PB_S_GRUPY_PAR_X SET KOD_0 = KOD_GRPAR WHERE KOD_GRPAR IN ('B000 ', 'B100 ', 'B110 ', 'B120 ', 'B200 ',"
                   " 'B300 ', 'B400 ', 'B500 ', 'B600 ', 'M000 ', 'M100 ', 'M110 ', 'M120 ', 'DB00 ', 'DM00 ', 'DM10 ')"
                   " AND KOD_0 IS DISTINCT FROM KOD_GRPAR"));
    });
    guarded(c, [&c] { c.addColumn(s("PB_S_KONTR"), s("PESEL"), s("CHAR(11) CHARACTER SET WIN1250")); });
    guarded(c, [&c] {
        c.createTable(s("PB_GRPAR_WPF"),
                      s("CREATE TABLE PB_GRPAR_WPF (ID_ZADANIA INTEGER NOT NULL, ID_GRPAR INTEGER NOT NULL, ID_UCHWALY INTEGER NOT NULL,"
                        " ROK CHAR(4) CHARACTER SET WIN1250 NOT NULL, WARTOSC DOUBLE PRECISION,"
                        " CONSTRAINT PB_GRPAR_WPF_PRIMARY PRIMARY KEY (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK))"));
    });
    guarded(c, [&c] {
        // Existing groups take the domain's default.
        if (!c.columnExists(s("PB_S_GRUPY_PAR_X"), s("WPF")))
            c.addNotNullColumn(s("PB_S_GRUPY_PAR_X"), s("WPF"), s("T_YESNO"), s("'N'"), s("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'N' WHERE WPF IS NULL"));
    });
    guarded(c, [&c] {
        // Three levels: a forecast, its positions through ID_WPF_PROG, and the yearly values of a
        // position through IDD. No foreign keys are declared, so code that deletes a forecast has
        // to delete the lower levels itself.
        c.createKeyedTable(s("PB_WPF_PROG"), s("ID_WPF_PROG"), s("PB_WPF_PROG_PRIMARY"), s("TRIG_PB_WPF_PROG"),
                           s("NR CHAR(25) CHARACTER SET WIN1250, ROK CHAR(4) CHARACTER SET WIN1250, ROK_OD CHAR(4) CHARACTER SET WIN1250,"
                             " ROK_DO CHAR(4) CHARACTER SET WIN1250, STATUS INTEGER, WERSJA INTEGER, ZATWOPER INTEGER, DATAZATW DATE,"
                             " DATAWERYF DATE, WERYFOPER INTEGER, ID_UCHWALY INTEGER, UWAGI BLOB, STARTOPER INTEGER, DATAROZP DATE,"
                             " LASTOPERMOD INTEGER, LASTMODIFY TIMESTAMP"));
        c.createKeyedTable(s("PB_WPF_PROG_POZ"), s("IDD"), s("PB_WPF_PROG_POZ_PRIMARY"), s("TRIG_PB_WPF_PROG_POZ"),
                           s("ID_WPF_PROG INTEGER NOT NULL, ID_S_POZ CHAR(4) CHARACTER SET WIN1250 NOT NULL,"
                             " NAZWA CHAR(250) CHARACTER SET WIN1250"));
        c.createKeyedTable(s("PB_WPF_PROG_WART"), s("IDD_W"), s("PB_WPF_PROG_WART_PRIMARY"), s("TRIG_PB_WPF_PROG_WART"),
                           s("IDD INTEGER NOT NULL, ROK CHAR(4) CHARACTER SET WIN1250, WARTOSC DOUBLE PRECISION"));
    });
    guarded(c, [&c] {
        c.createTable(s("PB_UMOWY_WPF_ZF"),
                      s("CREATE TABLE PB_UMOWY_WPF_ZF (ID_UCHWALY INTEGER NOT NULL, ID_UMOWY INTEGER NOT NULL,"
                        " ROK CHAR(4) CHARACTER SET WIN1250 NOT NULL, RODZAJ CHAR(1) CHARACTER SET WIN1250 NOT NULL,"
                        " ID_ZF INTEGER NOT NULL, KWOTA DOUBLE PRECISION,"
                        " CONSTRAINT PB_UMOWY_WPF_ZF_PRIMARY PRIMARY KEY (ID_UCHWALY, ID_UMOWY, ROK, RODZAJ, ID_ZF))"));
    });
    // The table commits before its first items do: a run ended between the two finds the table made
    // and still empty, and seeds it then.
    guarded(c, [&c] {
        if (!c.relationExists(s("PB_S_WPF")))
            c.ddl(WithText("CREATE TABLE PB_S_WPF (ID CHAR(4) CHARACTER SET WIN1250 NOT NULL, KOLEJ INTEGER NOT NULL,"
                           " KOD CHAR(4) CHARACTER SET WIN1250, NAZWA VARCHAR(250) CHARACTER SET WIN1250 NOT NULL,"
                           " POZIOM INTEGER NOT NULL, PARENT INTEGER NOT NULL, SUMA INTEGER NOT NULL, EDYCJA INTEGER NOT NULL,"
                           " USUWANIE INTEGER NOT NULL, DATA_OD DATE DEFAULT '2011-01-01', DATA_DO DATE DEFAULT '2080-12-31',"
                           " UWAGI %TEXT%, SQL %TEXT%, SQLJST %TEXT%, SQLTARVO %TEXT%,"
                           " CONSTRAINT PB_S_WPF_PRIMARY PRIMARY KEY (ID))"));
        // The count is of any rows at all: a single existing item keeps the whole first set from
        // being inserted.
        if (c.value(s("SELECT COUNT(*) FROM PB_S_WPF")).toInt() == 0) InsertWpfItems(c, WpfFirstItems());
    });
    // Not wrapped like the parts above, so an error here ends the step instead of being logged and
    // passed over. The earlier parts are committed by then and remain.
    switchResolutions(c);
}

// Parameter rows that must always exist.
void confRowsAfter080(Ctx& c)
{
    c.ensureConfRow(s("Blk_S"), 0, q("Blokuj ujemne stany środków"), 1, QVariant());
    c.ensureConfRow(s("BlkMin"), 0, q("Blokuj minusy w planie"), 0, QVariant());
    c.ensureConfRow(s("UchTmp"), 0, q("Automatyczne tworzenie tymczasowego Planu-projektu"), 1, QVariant());
}

}  // namespace

// The order of the entries matters, because steps build on earlier ones: 0.76 translates the
// column that 0.75 adds, and 0.78 fills the table that 0.77 creates. The two entries without a
// version carry no guard and can be repeated without changing their result. Version 0.64 has no
// work but keeps its place in the sequence.
std::vector<UpgradeStep> UpgradeSteps053()
{
    using G = StepGuard;
    return {
        {s("0.53"), G::Rollback, step053},
        {s("0.54"), G::Rollback, step054},
        {s("0.55"), G::Rollback, step055},
        {QString(), G::None, repairIncomeFlows},
        {s("0.56"), G::Rollback, step056},
        {s("0.57"), G::Rollback, step057},
        {s("0.58"), G::Rollback, step058},
        {s("0.59"), G::Rollback, step059},
        {s("0.60"), G::Rollback, step060},
        {s("0.61"), G::Rollback, step061},
        {s("0.62"), G::Rollback, step062},
        {s("0.63"), G::Rollback, step063},
        {s("0.64"), G::Rollback, [](Ctx&) {}},
        {s("0.65"), G::Rollback, step065},
        {s("0.66"), G::Rollback, step066},
        {s("0.67"), G::Rollback, step067},
        {s("0.68"), G::Rollback, step068},
        {s("0.69"), G::Rollback, step069},
        {s("0.70"), G::Rollback, step070},
        {s("0.71"), G::Rollback, step071},
        {s("0.72"), G::Rollback, step072},
        {s("0.73"), G::Rollback, step073},
        {s("0.74"), G::Rollback, step074},
        {s("0.75"), G::Rollback, step075},
        {s("0.76"), G::Rollback, step076},
        {s("0.77"), G::Rollback, step077},
        {s("0.78"), G::Rollback, step078},
        {s("0.80"), G::Rollback, step080},
        {QString(), G::None, confRowsAfter080},
    };
}

}  // namespace tarvo::core
