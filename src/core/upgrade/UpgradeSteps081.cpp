// Steps 0.81 to 0.90: the forecast items in the 2011 layout, their formulas, limits and indicators.

#include "core/signin/SecMenuCatalog.h"
#include "core/upgrade/UpgradeProcedures.h"
#include "core/upgrade/UpgradeStepsOld.h"

#include <QDate>

namespace tarvo::core {
namespace {

using Ctx = UpgradeContext;

// Changes tables and dictionary rows through a shared UpgradeContext, one function per schema
// version. Short helpers build the statements the steps repeat, and UpgradeSteps081 hands the
// steps out as an ordered list. Later steps build on earlier ones: step085 places the item A130
// that step081 brings in by a rename, and step089 updates the catalogue row that step087 inserts.
// Several updates look first at what the database already holds, so a repeated run leaves finished
// work alone.
QString s(const char* latin) { return QString::fromLatin1(latin); }

// A forecast item takes a new code, in the dictionary and in the versions that hold it; an item
// already renamed by an earlier run stays.
void renameItem(Ctx& c, const char* from, const char* to)
{
    const QVariantMap p{{s("F"), s(from)}, {s("T"), s(to)}};
    // Only the dictionary is asked. Once it holds the new code, neither update runs, so the rows
    // in PB_WPF_PROG_POZ stay as they are too.
    if (c.value(s("SELECT COUNT(*) FROM PB_S_WPF WHERE ID = :T"), {{s("T"), s(to)}}).toInt() > 0) return;
    c.strict(s("UPDATE PB_S_WPF SET ID = :T WHERE ID = :F"), p);
    c.strict(s("UPDATE PB_WPF_PROG_POZ SET ID_S_POZ = :T WHERE ID_S_POZ = :F"), p);
}

void step081(Ctx& c)
{
    c.tolerant(s("UPDATE PB_S_WPF SET NAZWA = :N WHERE ID = 'M100'"), {{s("N"), Utf8("Kwota długu, w tym:")}});
    InsertWpfItems(c, WpfDebtItems());
    renameItem(c, "A121", "A130");
    // B140 must move away before B131 takes its code. In the reverse order renameItem would find
    // B140 taken and leave B131 under its old code.
    renameItem(c, "B140", "B150");
    renameItem(c, "B131", "B140");
    StoreWpfFormulas(c, WpfFormulas2011());
}

// The extra text goes in front of ID_UCHWALY, so it is either empty or whole column definitions
// ending in a comma. The table name also forms the constraint name: PB_LIMITY_WPF_TYP gets
// PB_LIMITY_WPF_TYP_PRIMARY, the name by which step0993 later rebuilds that key.
void createLimitTable(Ctx& c, const char* table, const char* owner, const char* extra, const char* key)
{
    const QString t = QLatin1String(table);
    c.createTable(t, QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3ID_UCHWALY INTEGER NOT NULL,"
                                    " ROK CHAR(4) CHARACTER SET WIN1250 NOT NULL, KWOTA DOUBLE PRECISION,"
                                    " CONSTRAINT %1_PRIMARY PRIMARY KEY (%4))")
                         .arg(t, QLatin1String(owner), QLatin1String(extra), QLatin1String(key)));
}

void step082(Ctx& c)
{
    createLimitTable(c, "PB_LIMITY_WPF_JB", "ID_JB", "", "ID_JB, ID_UCHWALY, ROK");
    createLimitTable(c, "PB_LIMITY_WPF_ZAD", "ID_ZADANIA", "", "ID_ZADANIA, ID_UCHWALY, ROK");
    // The unit is a required column here but not part of the key; step0993 adds it to the key.
    createLimitTable(c, "PB_LIMITY_WPF_TYP", "ID_TYP", "ID_JB INTEGER NOT NULL, ", "ID_TYP, ID_UCHWALY, ROK");
}

void step083(Ctx& c) { c.strict(s("UPDATE PB_S_GRUPY_PAR_X SET LEVEL_GRP = 0 WHERE KOD_0 IN ('DM00', 'DB00') ")); }

void step084(Ctx& c)
{
    // Neither column is NOT NULL, so readers must allow for null besides the default 0.
    c.addColumn(s("PB_S_ZRFIN"), s("POCHODZENIE"), s("INTEGER DEFAULT 0"));
    c.addColumn(s("PB_S_ZRFIN"), s("KWALIFIKOWANE"), s("INTEGER DEFAULT 0"));
}

// The task costs of 2011 that hang on the plan project outside plan positions belong to the
// forecast project of that year.
void moveCostsToForecast(Ctx& c)
{
    const QVariant plan = c.value(s("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY_N WHERE ROKB = '2011' AND TYPSPR = 'PB' AND PODTYP = 8"
                                    " ORDER BY ID_UCHWALY"));
    if (plan.isNull()) return;
    // With no costs to move, the function ends before it could create a forecast project that
    // nothing needs. This also ends a repeated run, since the update below leaves no such rows on
    // the plan.
    if (c.value(s("SELECT COUNT(*) FROM PB_ZADANIA_K WHERE IDD = 0 AND ID_UCHWALY = :U"), {{s("U"), plan}}).toInt() == 0) return;
    const QString forecastSql = s("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY_N WHERE ROKB = '2011' AND TYPSPR = 'PW' AND PODTYP = 8"
                                  " ORDER BY ID_UCHWALY");
    QVariant forecast = c.value(forecastSql);
    if (forecast.isNull()) {
        // The row goes in with ID_UCHWALY 0, so the project's key is not taken from here but read
        // back with the same query that looked for it.
        c.strict(s("insert into PB_UCHWALY_N (ID_UCHWALY,ROKB,STATUS,TYPSPR,DATAROZP,DATA_U,DATA_UOD,PODTYP,KOLEJ_U)"
                   " values (0,'2011',1,'PW',:TODAY,DATE '2010-11-15',DATE '2011-01-01',8,100)"),
                 {{s("TODAY"), QDate::currentDate()}});
        // From here the new project stays even if the rest of the step fails; the next run then
        // finds it and inserts no second one.
        c.commit();
        forecast = c.value(forecastSql);
    }
    c.strict(s("UPDATE PB_ZADANIA_K SET ID_UCHWALY = :F WHERE IDD = 0 AND ID_UCHWALY = :U"), {{s("F"), forecast}, {s("U"), plan}});
}

void step085(Ctx& c)
{
    // The key column is passed by name, apart from the last argument, which lists only the
    // remaining columns.
    c.createKeyedTable(s("PB_WPF_PROG_WSK"), s("IDD_WSK"), s("PB_WPF_PROG_WSK_PRIMARY"), s("TRIG_PB_WPF_PROG_WSK"),
                       s("IDD INTEGER NOT NULL, ROK CHAR(4) CHARACTER SET WIN1250, WARTOSC DOUBLE PRECISION, ATTR INTEGER"));
    c.createKeyedTable(s("PB_WPF_ZESTAWY_WSK"), s("ID_ZW"), s("PK_PB_WPF_ZESTAWY_WSK"), s("TRIG_PB_WPF_ZESTAWY_WSK"),
                       s("NAZWA_ZESTAWU VARCHAR(252) CHARACTER SET WIN1250 COLLATE PXW_PLK, ROK CHAR(4) CHARACTER SET WIN1250"));
    c.createKeyedTable(s("PB_WPF_WSKAZNIK_GRUPOWY"), s("ID_WG"), s("PK_PB_WPF_WSKAZNIK_GRUPOWY"), s("TRIG_PB_WPF_WSKAZNIK_GRUPOWY"),
                       s("ID_ZW INTEGER NOT NULL, NAZWA_WSKAZNIKA VARCHAR(252) CHARACTER SET WIN1250 COLLATE PXW_PLK,"
                         " WARTOSC_WSKAZNIKA DOUBLE PRECISION"));
    c.createKeyedTable(s("PB_WPF_WSKAZNIKI_W_GRUPIE"), s("ID_WWG"), s("PK_PB_WPF_WSKAZNIKI_W_GRUPIE"), s("TRIG_PB_WPF_WSKAZNIKI_W_GRUPIE"),
                       s("ID_ZW INTEGER NOT NULL, ID_WG INTEGER NOT NULL, ID_POZ_WPF CHAR(4) CHARACTER SET WIN1250,"
                         " ROK CHAR(4) CHARACTER SET WIN1250"));
    StoreWpfFormulas(c, WpfFormulasLater());
    moveCostsToForecast(c);
    c.strict(s("update PB_S_WPF set PARENT=1120, KOD='-', POZIOM=2 where ID='A130'"));
}

void step086(Ctx& c) { c.addColumn(s("PB_S_JB"), s("KOD_BESTIA"), s("VARCHAR(36) CHARACTER SET WIN1250")); }

void step087(Ctx& c) { InsertAndDefault(c, 86, 86); }

void step088(Ctx& c)
{
    c.addColumn(s("PB_S_WPF"), s("SKROT"), s("VARCHAR(50) CHARACTER SET WIN1250"));
    c.addColumn(s("PB_S_WPF"), s("DRUKOWANIE"), s("INTEGER DEFAULT 1 NOT NULL"));
    c.addColumn(s("PB_S_WPF"), s("POKAZYWANIE"), s("INTEGER DEFAULT 1 NOT NULL"));
    createLimitTable(c, "PB_LIMITY_WPF_UM", "ID_UMOWY", "", "ID_UMOWY, ID_UCHWALY, ROK");
    // This touches every row, so it must come before the loop: run afterwards, it would make the
    // built-in items editable and deletable again.
    c.strict(s("Update PB_S_WPF set EDYCJA=1, USUWANIE=1, DRUKOWANIE=1, POKAZYWANIE=1"));
    // The built-in items: neither editable nor deletable; a few are renumbered on the way.
    const struct { const char* id; const char* extra; } builtIn[] = {
        {"A100", ""}, {"A110", ""}, {"A120", ""}, {"A130", ", KOLEJ=1121"}, {"B100", ""}, {"B110", ""}, {"B120", ""}, {"B130", ""},
        {"B140", ", KOLEJ=2140"}, {"B150", ", KOLEJ=2150"}, {"C100", ""}, {"D100", ""}, {"D110", ""}, {"E100", ""},
        {"F200", ", ID='F100'"}, {"G100", ""}, {"G110", ""}, {"G120", ""}, {"H100", ""}, {"I100", ""}, {"J100", ""}, {"J110", ""},
        {"K100", ""}, {"L100", ""}, {"M100", ", SUMA=3"}, {"M110", ""}, {"M120", ""}, {"N100", ""}, {"O100", ""}, {"O110", ""},
        {"P100", ""}, {"Q100", ""}, {"R100", ""}, {"S100", ""}, {"T100", ""}, {"U100", ""}, {"V100", ""}, {"W100", ""},
        {"Z100", ""}, {"Z110", ""}, {"Z120", ""}, {"Z130", ""}, {"Z140", ""}, {"Z150", ""}};
    // The extra text continues the SET list. For A130 the statement reads "set EDYCJA=0,
    // USUWANIE=0, KOLEJ=1121 where ID=:ID". For F200 the condition matches the old code while SET
    // writes F100. DRUKOWANIE and POKAZYWANIE keep the 1 set above.
    for (const auto& item : builtIn)
        c.strict(QStringLiteral("Update PB_S_WPF set EDYCJA=0, USUWANIE=0%1 where ID=:ID").arg(QLatin1String(item.extra)), {{s("ID"), s(item.id)}});
    // The flags and new order numbers are made final first, so the index is tried on the
    // renumbered rows and its failure cannot undo them.
    c.commit();
    // Two items sharing an order number leave the index out; the step goes on.
    if (c.value(s("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'PB_S_WPF_KOLEJ_UNIQUE'")).toInt() == 0)
        c.tryDdl(s("CREATE UNIQUE INDEX PB_S_WPF_KOLEJ_UNIQUE ON PB_S_WPF (KOLEJ)"));
}

void step089(Ctx& c)
{
    // Entry 86 is already in the catalogue from step087, so its row is updated, while 87 and 88
    // are new and inserted. Step091 goes on from 89.
    UpdateSecMenuRows(c, 86, 86);
    InsertAndDefault(c, 87, 88);
}

void step090(Ctx& c)
{
    // The default puts every existing item at 0, and the update then marks O100 alone.
    c.addColumn(s("PB_S_WPF"), s("VERALG"), s("INTEGER DEFAULT 0 NOT NULL"));
    c.strict(s("Update PB_S_WPF set VERALG=1 WHERE ID='O100'"));
}

}  // namespace

std::vector<UpgradeStep> UpgradeSteps081()
{
    using G = StepGuard;
    return {
        {s("0.81"), G::Rollback, step081}, {s("0.82"), G::Rollback, step082}, {s("0.83"), G::Rollback, step083},
        {s("0.84"), G::Rollback, step084}, {s("0.85"), G::Rollback, step085}, {s("0.86"), G::Rollback, step086},
        {s("0.87"), G::Rollback, step087}, {s("0.88"), G::Rollback, step088}, {s("0.89"), G::Rollback, step089},
        {s("0.90"), G::Rollback, step090},
    };
}

}  // namespace tarvo::core
