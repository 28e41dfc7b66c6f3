/*
 * Fills a database with a sample commune whose plans, schedules, demands and forecast agree with
 * one another. The SQL script runs first; Writer then looks up the keys of the rows it builds on,
 * and the later steps add tasks, last year's and this year's plans, undertakings and the forecast.
 * The constant tables hold the amounts, and several steps derive their own figures from them. Keys
 * found or created on the way stay in Writer's maps, so the steps depend on their order. A failed
 * script stops the work with an exception before Writer adds a row.
 */
#include "DemoCommune.h"

#include "dictionaries/groups/GrupyPar.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/ScriptRunner.h"

#include <QDate>
#include <QHash>
#include <QVariantMap>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace tarvo::demo {

namespace {

using db::Connection;

// A task of a unit: RODZAJ 'B' current, 'M' property; a multi-year one is in the investment
// programme and runs over several years.
struct Task {
    // Unit and code together identify a task: SZK stands under both SP1 and SP2, so lookups use
    // "SP1/SZK" and "SP2/SZK".
    const char* unit;
    const char* kod;
    const char* nazwa;
    const char* rodzaj;
    const char* group;  // statutory group code
    // When true, tasks() attaches the programme and gives the task the dates 2025-03-01 to
    // 2028-10-31; otherwise the task has no programme and runs from 2001 to 2080.
    bool multiYear = false;
};
// tasks() stores these rows in this order and remembers their keys. A code used in the plan tables
// must stand here under the same unit, because taskOf() finds it by that pair.
const Task kTasks[] = {
    {"UG", "ADM", "Utrzymanie Urzędu Gminy i Rady Gminy", "B", "100"},
    {"UG", "DROGI", "Bieżące utrzymanie dróg gminnych", "B", "100"},
    {"UG", "OSW", "Oświetlenie ulic, placów i dróg", "B", "100"},
    {"UG", "ODPADY", "System gospodarowania odpadami komunalnymi", "B", "100"},
    {"UG", "DOWOZ", "Dowożenie uczniów do szkół", "B", "100"},
    {"UG", "BIBL", "Dotacja podmiotowa dla Gminnej Biblioteki Publicznej", "B", "100"},
    {"UG", "PROMO", "Promocja gminy", "B", "100"},
    {"UG", "USC", "Urząd stanu cywilnego i ewidencja ludności", "B", "200"},
    {"UG", "DR-ZLD", "Przebudowa drogi gminnej Zielona Łąka – Dąbrówka", "M", "100", true},
    {"UG", "WOD-POR", "Budowa sieci wodociągowej w Porębie", "M", "100"},
    {"SP1", "SZK", "Działalność Szkoły Podstawowej nr 1", "B", "100"},
    {"SP1", "STOL", "Stołówka szkolna", "B", "100"},
    {"SP1", "PIEC", "Zakup pieca konwekcyjno-parowego do stołówki", "M", "100"},
    {"SP2", "SZK", "Działalność Szkoły Podstawowej w Dąbrówce", "B", "100"},
    {"PRZ", "PRZ", "Działalność Przedszkola Samorządowego", "B", "100"},
    {"GOPS", "OPS", "Działalność ośrodka pomocy społecznej", "B", "100"},
    {"GOPS", "ZAS", "Zasiłki okresowe, celowe i pomoc w naturze", "B", "100"},
    {"GOPS", "OPIEKA", "Usługi opiekuńcze", "B", "100"},
    {"GOPS", "SWR", "Świadczenia rodzinne i fundusz alimentacyjny", "B", "200"},
    {"GOK", "GOK", "Działalność Gminnego Ośrodka Kultury", "B", "100"},
};

// One line of last year's adopted plan of a unit (zł); a line without a task is revenue.
struct Line {
    // Must be one of kUnits: the loops that write the plans pick lines by comparing this code, so
    // a line of another unit would be skipped without a message.
    const char* unit;
    const char* przeplyw;
    const char* dzial;
    const char* rozdzial;
    const char* par;
    // Separates lines that share a paragraph. The road has 605 twice, with 0 for the commune's own
    // 1400000 and with 7 for the 1000000 from the Union, and expectedExecution() compares this
    // field so that a change reaches only one of them.
    const char* par4;
    const char* task;    // task code of the unit; empty: none
    // A full amount in the plan, but a difference in the change resolution, where it may be
    // negative: -20000 takes that much from the office's services.
    double amount;
    const char* source;  // financing source of a task line; empty: the commune's own budget
};
// Some amounts belong together and should be changed together. The subsidy of 3156000 in chapter
// 85502 equals its three expenditure lines, 3050000 + 90000 + 16000, and the 74000 in chapter
// 75011 equals 62000 + 12000. Schedules, expected execution and next year's project are all
// computed from this table.
const Line kPlan[] = {
    // Urząd Gminy: the commune's taxes, shares and subsidies, administration, roads, utilities.
    {"UG", "D", "756", "75621", "001", "0", "", 3120000, ""},
    {"UG", "D", "756", "75615", "031", "0", "", 1240000, ""},
    {"UG", "D", "756", "75616", "031", "0", "", 980000, ""},
    {"UG", "D", "756", "75616", "032", "0", "", 410000, ""},
    {"UG", "D", "756", "75616", "034", "0", "", 86000, ""},
    {"UG", "D", "758", "75801", "292", "0", "", 6120000, ""},
    {"UG", "D", "758", "75807", "292", "0", "", 1380000, ""},
    {"UG", "D", "700", "70005", "075", "0", "", 96000, ""},
    {"UG", "D", "700", "70005", "077", "0", "", 150000, ""},
    {"UG", "D", "900", "90002", "049", "0", "", 1150000, ""},
    {"UG", "D", "750", "75011", "201", "0", "", 74000, ""},
    {"UG", "D", "756", "75616", "092", "0", "", 12000, ""},
    {"UG", "D", "600", "60016", "629", "0", "", 1200000, ""},
    {"UG", "W", "750", "75022", "303", "0", "ADM", 168000, ""},
    {"UG", "W", "750", "75023", "401", "0", "ADM", 1650000, ""},
    {"UG", "W", "750", "75023", "404", "0", "ADM", 128000, ""},
    {"UG", "W", "750", "75023", "411", "0", "ADM", 290000, ""},
    {"UG", "W", "750", "75023", "412", "0", "ADM", 38000, ""},
    {"UG", "W", "750", "75023", "421", "0", "ADM", 85000, ""},
    {"UG", "W", "750", "75023", "426", "0", "ADM", 62000, ""},
    {"UG", "W", "750", "75023", "430", "0", "ADM", 240000, ""},
    {"UG", "W", "750", "75023", "436", "0", "ADM", 18000, ""},
    {"UG", "W", "750", "75023", "441", "0", "ADM", 12000, ""},
    {"UG", "W", "750", "75023", "444", "0", "ADM", 45000, ""},
    {"UG", "W", "750", "75023", "470", "0", "ADM", 15000, ""},
    {"UG", "W", "750", "75011", "401", "0", "USC", 62000, "BP"},
    {"UG", "W", "750", "75011", "411", "0", "USC", 12000, "BP"},
    {"UG", "W", "750", "75075", "430", "0", "PROMO", 30000, ""},
    {"UG", "W", "600", "60016", "427", "0", "DROGI", 180000, ""},
    {"UG", "W", "600", "60016", "605", "0", "DR-ZLD", 1400000, ""},
    {"UG", "W", "600", "60016", "605", "7", "DR-ZLD", 1000000, "UE"},
    {"UG", "W", "010", "01010", "605", "0", "WOD-POR", 350000, ""},
    {"UG", "W", "900", "90015", "426", "0", "OSW", 210000, ""},
    {"UG", "W", "900", "90002", "430", "0", "ODPADY", 1100000, ""},
    {"UG", "W", "801", "80113", "430", "0", "DOWOZ", 260000, ""},
    {"UG", "W", "921", "92116", "248", "0", "BIBL", 380000, ""},
    {"UG", "W", "758", "75818", "481", "0", "ADM", 120000, ""},
    // Szkoła Podstawowa nr 1.
    {"SP1", "D", "801", "80101", "075", "0", "", 8000, ""},
    {"SP1", "D", "801", "80148", "083", "0", "", 150000, ""},
    {"SP1", "W", "801", "80101", "401", "0", "SZK", 2100000, ""},
    {"SP1", "W", "801", "80101", "404", "0", "SZK", 165000, ""},
    {"SP1", "W", "801", "80101", "411", "0", "SZK", 360000, ""},
    {"SP1", "W", "801", "80101", "412", "0", "SZK", 45000, ""},
    {"SP1", "W", "801", "80101", "421", "0", "SZK", 70000, ""},
    {"SP1", "W", "801", "80101", "424", "0", "SZK", 25000, ""},
    {"SP1", "W", "801", "80101", "426", "0", "SZK", 140000, ""},
    {"SP1", "W", "801", "80101", "427", "0", "SZK", 60000, ""},
    {"SP1", "W", "801", "80101", "430", "0", "SZK", 90000, ""},
    {"SP1", "W", "801", "80101", "444", "0", "SZK", 120000, ""},
    {"SP1", "W", "801", "80146", "430", "0", "SZK", 12000, ""},
    {"SP1", "W", "801", "80148", "422", "0", "STOL", 180000, ""},
    {"SP1", "W", "801", "80148", "606", "0", "PIEC", 45000, ""},
    // Szkoła Podstawowa w Dąbrówce.
    {"SP2", "W", "801", "80101", "401", "0", "SZK", 980000, ""},
    {"SP2", "W", "801", "80101", "404", "0", "SZK", 78000, ""},
    {"SP2", "W", "801", "80101", "411", "0", "SZK", 170000, ""},
    {"SP2", "W", "801", "80101", "412", "0", "SZK", 22000, ""},
    {"SP2", "W", "801", "80101", "421", "0", "SZK", 35000, ""},
    {"SP2", "W", "801", "80101", "426", "0", "SZK", 80000, ""},
    {"SP2", "W", "801", "80101", "430", "0", "SZK", 45000, ""},
    {"SP2", "W", "801", "80101", "444", "0", "SZK", 58000, ""},
    // Przedszkole.
    {"PRZ", "D", "801", "80104", "083", "0", "", 210000, ""},
    {"PRZ", "W", "801", "80104", "401", "0", "PRZ", 720000, ""},
    {"PRZ", "W", "801", "80104", "411", "0", "PRZ", 125000, ""},
    {"PRZ", "W", "801", "80104", "412", "0", "PRZ", 16000, ""},
    {"PRZ", "W", "801", "80104", "421", "0", "PRZ", 30000, ""},
    {"PRZ", "W", "801", "80104", "422", "0", "PRZ", 95000, ""},
    {"PRZ", "W", "801", "80104", "426", "0", "PRZ", 45000, ""},
    {"PRZ", "W", "801", "80104", "430", "0", "PRZ", 28000, ""},
    {"PRZ", "W", "801", "80104", "444", "0", "PRZ", 33000, ""},
    // Gminny Ośrodek Pomocy Społecznej.
    {"GOPS", "D", "855", "85502", "201", "0", "", 3156000, ""},
    {"GOPS", "D", "852", "85219", "203", "0", "", 180000, ""},
    {"GOPS", "D", "852", "85214", "203", "0", "", 190000, ""},
    {"GOPS", "W", "852", "85219", "401", "0", "OPS", 610000, ""},
    {"GOPS", "W", "852", "85219", "411", "0", "OPS", 105000, ""},
    {"GOPS", "W", "852", "85219", "412", "0", "OPS", 14000, ""},
    {"GOPS", "W", "852", "85219", "421", "0", "OPS", 25000, ""},
    {"GOPS", "W", "852", "85219", "430", "0", "OPS", 40000, ""},
    {"GOPS", "W", "852", "85219", "444", "0", "OPS", 16000, ""},
    {"GOPS", "W", "852", "85214", "311", "0", "ZAS", 420000, "BP"},
    {"GOPS", "W", "852", "85228", "417", "0", "OPIEKA", 60000, ""},
    {"GOPS", "W", "855", "85502", "311", "0", "SWR", 3050000, "BP"},
    {"GOPS", "W", "855", "85502", "401", "0", "SWR", 90000, "BP"},
    {"GOPS", "W", "855", "85502", "411", "0", "SWR", 16000, "BP"},
    // Gminny Ośrodek Kultury.
    {"GOK", "D", "921", "92109", "083", "0", "", 40000, ""},
    {"GOK", "W", "921", "92109", "401", "0", "GOK", 280000, ""},
    {"GOK", "W", "921", "92109", "411", "0", "GOK", 48000, ""},
    {"GOK", "W", "921", "92109", "417", "0", "GOK", 25000, ""},
    {"GOK", "W", "921", "92109", "421", "0", "GOK", 30000, ""},
    {"GOK", "W", "921", "92109", "426", "0", "GOK", 38000, ""},
    {"GOK", "W", "921", "92109", "430", "0", "GOK", 55000, ""},
};

// The change resolution of March: more for the road and for benefits, with their revenue.
const Line kChange[] = {
    {"UG", "D", "600", "60016", "629", "0", "", 150000, ""},
    {"UG", "W", "600", "60016", "605", "0", "DR-ZLD", 300000, ""},
    {"UG", "W", "750", "75023", "430", "0", "ADM", -20000, ""},
    {"GOPS", "D", "852", "85214", "203", "0", "", 40000, ""},
    {"GOPS", "W", "852", "85214", "311", "0", "ZAS", 40000, "BP"},
};

// This year's request of the social welfare centre.
const Line kRequest[] = {
    {"GOPS", "W", "852", "85219", "430", "0", "OPS", 35000, ""},
    {"GOPS", "W", "852", "85228", "417", "0", "OPIEKA", 12000, ""},
};

// Drives the loops that create plans, schedules and expected execution, so its order is also the
// order in which the units' rows are inserted. keys() reads the database key of each code listed
// here.
const char* const kUnits[] = {"UG", "SP1", "SP2", "PRZ", "GOPS", "GOK"};


// Holds the connection and the keys that one step leaves for the next. An object is meant for a
// single run(), since the steps insert without checking for rows of an earlier run.
class Writer {
public:
    // Keeps only a reference, so the connection has to outlive the object.
    explicit Writer(Connection& conn) : conn_(conn) {}

    // The order is fixed by what the steps read. keys() needs the rows of the script; the plans
    // need the task keys from tasks(); undertakings() flags groups made by standardGroups() and
    // reuses the road's task; euProject() needs a task that undertakings() creates.
    void run(const QString& script, const QString& grPar2010)
    {
        const db::ScriptResult r = db::ScriptRunner::run(conn_, script);
        if (!r.ok) {
            // The index counts from 0 and the message from 1, so index 0 is reported as statement
            // 1. The error text and the statement go into one arg() call, which replaces both
            // markers in a single pass; a percent sign followed by a digit in the first text is
            // then not taken for a marker.
            throw db::DbError(QStringLiteral("demo.sql: statement %1 failed: %2\n%3")
                                  .arg(r.failedIndex + 1)
                                  .arg(r.error ? r.error->text() : QStringLiteral("unknown error"), r.failedStatement));
        }
        keys();
        standardGroups(grPar2010);
        tasks();
        lastYear();
        thisYear();
        undertakings();
        euProject();
        forecast();
    }

private:
    // Serves lookups and inserts alike. The inserts used with it end in RETURNING, so the single
    // value that comes back is the key of the new row, which the callers need for the child rows.
    // A null value converts to 0.
    int id(const QString& sql, const QVariantMap& params = {}) { return conn_.scalar(sql, params).toInt(); }

    // Reads the keys that later steps use by code. QHash::value() returns 0 for a code that was
    // never stored, so a unit or source left out here would turn into key 0 further on and not
    // into an error.
    void keys()
    {
        for (const char* u : kUnits)
            units_[QLatin1String(u)] =
                id(QStringLiteral("SELECT ID_JB FROM PB_S_JB WHERE KOD_JB = :K"), {{QStringLiteral("K"), QLatin1String(u)}});
        // These three codes are the ones the tables may use as a source. BG also stands in for an
        // empty source in position().
        for (const char* s : {"BG", "BP", "UE"})
            sources_[QLatin1String(s)] = id(QStringLiteral("SELECT ID_ZRFIN FROM PB_S_ZRFIN WHERE PRZEPLYW = 'Z' AND KOD_ZRFIN = :K"),
                                           {{QStringLiteral("K"), QLatin1String(s)}});
        // Finds a resolution by its number, so the numbers below must match the stored ones
        // exactly.
        auto resolution = [this](const char* nr) {
            return id(QStringLiteral("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE NR_U = :N"), {{QStringLiteral("N"), QLatin1String(nr)}});
        };
        budget_ = resolution("XXI/145/2025");
        change_ = resolution("XXV/171/2026");
        project_ = resolution("projekt/2027");
    }

    // The standard groups of 2010 as the paragraph groups window makes them ("grupy 2010"), with
    // the paragraphs of the data file shipped with the program.
    void standardGroups(const QString& grPar2010)
    {
        // The groups and the file's lines are matched by position: line n lists the paragraphs of
        // group n. Reordering one side alone would attach paragraphs to the wrong groups.
        const dictionaries::TGrPar2010File file = dictionaries::ParseGrPar2010(grPar2010);
        const auto& rows = dictionaries::StdGrupy2010();
        // What a child needs from its parent: the key to point to, the level to add one to, and
        // the code of the topmost group, which is passed down unchanged.
        struct Made {
            int id;
            int level;
            QString root;
        };
        // The key is flow followed by code, so the same code in the income and expenditure flows
        // gives two separate entries.
        QHash<QString, Made> made;
        for (size_t n = 0; n < rows.size(); ++n) {
            const dictionaries::TStdGrupa& g = rows[n];
            const QString kod = QLatin1String(g.Kod), flow = QLatin1String(g.Przeplyw);
            const auto parent = made.constFind(flow + QLatin1String(g.KodParent));
            // A group is at the top when its parent has not been made yet or when it names itself
            // as parent. Parents therefore have to precede their children in the list; a child met
            // too early would be stored at level 0 with itself as root.
            const bool top = parent == made.cend() || kod == QLatin1String(g.KodParent);
            // The stored row and the remembered one use the same rule: a top group has parent 0,
            // level 0 and its own code as root, while a child of a level 0 group gets that group's
            // key, level 1 and the same root.
            const Made m{id(QStringLiteral("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, PRZEPLYW, KOD_GRPAR, KOD_0, NAZWA, DATA_OD, DATA_DO,"
                                           " PARENT, KOD_R, LEVEL_GRP, ROK_OD, ROK_DO, RODZAJ, PAR4G, PAR4GSET, WPF) VALUES (0, :FLOW,"
                                           " :KOD, :KOD, :NAZWA, DATE '2010-01-01', DATE '2080-12-31', :PARENT, :KOD_R, :LEVEL, '2010',"
                                           " '2080', 0, :PAR4G, :PAR4GSET, 'N') RETURNING ID_GRPAR"),
                            {{QStringLiteral("FLOW"), flow},
                             {QStringLiteral("KOD"), kod},
                             {QStringLiteral("NAZWA"), QString::fromUtf8(g.Nazwa)},
                             {QStringLiteral("PARENT"), top ? 0 : parent->id},
                             {QStringLiteral("KOD_R"), top ? kod : parent->root},
                             {QStringLiteral("LEVEL"), top ? 0 : parent->level + 1},
                             {QStringLiteral("PAR4G"), g.Par4G},
                             {QStringLiteral("PAR4GSET"), dictionaries::Par4Set(g.Par4G)}}),
                         top ? 0 : parent->level + 1, top ? kod : parent->root};
            // Comes after the last use of parent, because inserting into a QHash can invalidate
            // its iterators.
            made.insert(flow + kod, m);
            // The file may have fewer lines than there are groups; the remaining groups are still
            // created, only without paragraphs.
            if (n >= file.Lines.size()) continue;
            QStringList added;
            for (const QString& par : file.Lines[n]) {
                // A paragraph repeated within one line is stored once for the group; the same
                // paragraph may still appear under another group.
                if (added.contains(par)) continue;
                added << par;
                conn_.execute(QStringLiteral("INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, DATA_OD, DATA_DO, HIST)"
                                             " VALUES (:PAR, :ID, DATE '2010-01-01', DATE '2080-12-31', 0)"),
                              {{QStringLiteral("PAR"), par}, {QStringLiteral("ID"), m.id}});
            }
        }
    }

    void tasks()
    {
        // Created before the tasks because a multi-year task stores its key.
        const int programme = id(QStringLiteral("INSERT INTO PB_S_PROGRAMY_WPI (ID_PROG, KOD, NAZWA, DATA_OD, DATA_DO, OPIS) VALUES (0,"
                                                " 'WPI-DR', 'Program modernizacji dróg gminnych 2025–2028', DATE '2025-01-01',"
                                                " DATE '2028-12-31', 'Przebudowa i modernizacja dróg gminnych łączących sołectwa')"
                                                " RETURNING ID_PROG"));
        for (const Task& t : kTasks) {
            // The condition on TYP_GR restricts the lookup to statutory groups, which is what the
            // code in the task table means.
            const int group = id(QStringLiteral("SELECT ID_GRZ FROM PB_S_GRUPYZ WHERE KOD = :K AND TYP_GR = 1"),
                                 {{QStringLiteral("K"), QLatin1String(t.group)}});
            const int task = addTask(units_.value(QLatin1String(t.unit)), QLatin1String(t.kod), QString::fromUtf8(t.nazwa),
                                     QLatin1String(t.rodzaj), group, t.multiYear ? programme : 0,
                                     t.multiYear ? QDate(2025, 3, 1) : QDate(2001, 1, 1),
                                     t.multiYear ? QDate(2028, 10, 31) : QDate(2080, 12, 31));
            // Later steps find the task only through this entry, under a key such as "UG/DR-ZLD".
            tasks_[QLatin1String(t.unit) + QLatin1Char('/') + QLatin1String(t.kod)] = task;
            // The task row already carries its group; this second row records the same membership
            // with a period, and addTask() does not write it.
            conn_.execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ, DATA_OD, DATA_DO)"
                                         " VALUES (:Z, :G, DATE '2010-01-01', DATE '2080-12-31')"),
                          {{QStringLiteral("Z"), task}, {QStringLiteral("G"), group}});
        }
        // Own groups gather tasks across units.
        const struct { const char* group; const char* tasks[4]; } own[] = {
            {"OSW", {"SP1/SZK", "SP2/SZK", "PRZ/PRZ", "UG/DOWOZ"}},
            {"INW", {"UG/DR-ZLD", "UG/WOD-POR", "SP1/PIEC", nullptr}},
        };
        // Runs after the loop above because the members are looked up in tasks_. The second list
        // has three members, so its last place is a null pointer that the inner loop passes over.
        for (const auto& o : own) {
            const int group = id(QStringLiteral("SELECT ID_GRZ FROM PB_S_GRUPYZ WHERE KOD = :K"), {{QStringLiteral("K"), QLatin1String(o.group)}});
            for (const char* t : o.tasks)
                if (t)
                    conn_.execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ, DATA_OD, DATA_DO)"
                                                 " VALUES (:Z, :G, DATE '2025-01-01', DATE '2080-12-31')"),
                                  {{QStringLiteral("Z"), tasks_.value(QLatin1String(t))}, {QStringLiteral("G"), group}});
        }
        // The office's income from the commune's property, gathered in the own income group.
        const int property = id(QStringLiteral("SELECT ID_GRZ FROM PB_S_GRUPYZ WHERE KOD = 'MIEN'"));
        const std::pair<const char*, const char*> income[] = {{"NIER-DZ", "Dzierżawa gruntów i lokali gminnych"},
                                                              {"NIER-SP", "Sprzedaż nieruchomości gminnych"}};
        // These tasks belong to the income flow and pass 0 for group and programme, which
        // addTask() stores as NULL. They are not put into tasks_, so the plan tables cannot refer
        // to them by code.
        for (const auto& [kod, nazwa] : income) {
            const int task = addTask(units_.value(QStringLiteral("UG")), QLatin1String(kod), QString::fromUtf8(nazwa), QStringLiteral("B"), 0, 0,
                                     QDate(2001, 1, 1), QDate(2080, 12, 31), QStringLiteral("D"));
            conn_.execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ, DATA_OD, DATA_DO)"
                                         " VALUES (:Z, :G, DATE '2025-01-01', DATE '2080-12-31')"),
                          {{QStringLiteral("Z"), task}, {QStringLiteral("G"), property}});
        }
        // The standard tasks of the office, as the units window generates them: one of each kind
        // per statutory group, coded with the prefixes SB_ and SM_.
        QList<std::pair<int, QString>> statutory;
        {
            // The list is read to its end inside a block of its own, so the statement is destroyed
            // before the inserts that follow use the same connection. Code and name are trimmed,
            // since fixed-length columns come back padded with spaces.
            db::Statement st(conn_, QStringLiteral("SELECT ID_GRZ, KOD, NAZWA FROM PB_S_GRUPYZ WHERE TYP_GR = 1 ORDER BY KOD"));
            st.execute();
            while (st.next()) statutory.append({st.value(0).toInt(), st.value(1).toString().trimmed() + QLatin1Char('|') + st.value(2).toString().trimmed()});
        }
        for (const auto& [group, text] : statutory) {
            // Splits at the first bar only: section 0 is the code and the rest is the name, so a
            // name that contains a bar stays whole. Group 100 gives the two tasks SB_100 and
            // SM_100, both with the name of the group.
            const QString kod = text.section(QLatin1Char('|'), 0, 0), nazwa = text.section(QLatin1Char('|'), 1);
            for (const char* kind : {"B", "M"})
                addTask(units_.value(QStringLiteral("UG")), (kind[0] == 'B' ? QStringLiteral("SB_") : QStringLiteral("SM_")) + kod, nazwa,
                        QLatin1String(kind), group, 0, QDate(2001, 1, 1), QDate(2080, 12, 31));
        }
    }

    // Inserts one task and returns its key. A group or programme of 0 is stored as NULL, and a
    // programme also sets STATUS_WPI to 1. The dates given here are the task's own; the second
    // pair of dates is fixed at 2001 to 2080. Remembering the key and adding the row in PB_GRUPY_Z
    // are left to the caller.
    int addTask(int unit, const QString& kod, const QString& nazwa, const QString& rodzaj, int group, int programme, const QDate& od,
                const QDate& to, const QString& flow = QStringLiteral("W"))
    {
        return id(QStringLiteral("INSERT INTO PB_ZADANIA (ID_ZADANIA, ID_JB, KOD_Z, NAZWA, STATUS_WPI, ID_ZHIST, DATA_OD, DATA_DO,"
                                 " DATAH_OD, DATAH_DO, ID_UCHWALY, PRZEPLYW, TYP_RF, ZAD_PARENT, ZAD_LEVEL, GRUPA_WZP, RODZAJ, ID_PROG)"
                                 " VALUES (0, :JB, :K, :N, :WPI, 1, :OD, :DO, DATE '2001-01-01', DATE '2080-12-31', 0, :FLOW, 'R', 0, 1,"
                                 " :GR, :RODZAJ, :PROG) RETURNING ID_ZADANIA"),
                  {{QStringLiteral("JB"), unit},
                   {QStringLiteral("K"), kod},
                   {QStringLiteral("N"), nazwa},
                   {QStringLiteral("WPI"), programme ? 1 : 0},
                   {QStringLiteral("OD"), od},
                   {QStringLiteral("DO"), to},
                   {QStringLiteral("GR"), group ? QVariant(group) : QVariant()},
                   {QStringLiteral("RODZAJ"), rodzaj},
                   {QStringLiteral("PROG"), programme ? QVariant(programme) : QVariant()},
                   {QStringLiteral("FLOW"), flow}});
    }

    // Creates the header of a unit's version for plans and requests. The table name is put into
    // the text because SQL parameters cannot stand for names. A valid approval date also sets the
    // start 30 days earlier, so 2025-12-18 gives 2025-11-18; an invalid date leaves the approval
    // NULL and uses 2026-10-01 as the start.
    int planVersion(const QString& table, int unit, const QString& rok, int status, int wersja, int idUchwaly, const QDate& zatw)
    {
        // The table name comes from this file only.
        return id(QStringLiteral("INSERT INTO %1 (IDSPRAW, ID_JB, ROK, STATUS, WERSJA, DATAROZP, PRZEPLYW, ID_UCHWALY, DATAZATW)"
                                 " VALUES (0, :JB, :ROK, :ST, :W, :ROZP, 'W', :U, :DZ) RETURNING IDSPRAW")
                      .arg(table),
                  {{QStringLiteral("JB"), unit},
                   {QStringLiteral("ROK"), rok},
                   {QStringLiteral("ST"), status},
                   {QStringLiteral("W"), wersja},
                   {QStringLiteral("ROZP"), zatw.isValid() ? zatw.addDays(-30) : QDate(2026, 10, 1)},
                   {QStringLiteral("U"), idUchwaly},
                   {QStringLiteral("DZ"), zatw.isValid() ? QVariant(zatw) : QVariant()}});
    }

    // An empty code means no task and gives 0. A code missing from tasks_ gives 0 as well, so a
    // misspelt task would be stored like a line without one.
    int taskOf(const Line& l) const
    {
        return *l.task ? tasks_.value(QLatin1String(l.unit) + QLatin1Char('/') + QLatin1String(l.task)) : 0;
    }

    // A position and, for a task, its financing row under the resolution.
    void position(const QString& table, int idSpraw, const Line& l, double amount, const QString& rok, int idUchwaly)
    {
        // The amount is a separate argument because this year's plans store a recomputed value and
        // not the one in the line.
        const int task = taskOf(l);
        const int idd = id(QStringLiteral("INSERT INTO %1 (IDD, IDSPRAW, ID_ZADANIA, DZIAL, ROZDZIAL, PAR, PAR4, WARTOSC, PRZEPLYW,"
                                          " ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :S, :Z, :D, :R, :P, :P4, :W, :PRZ, 0, 0, '')"
                                          " RETURNING IDD")
                               .arg(table),
                           {{QStringLiteral("S"), idSpraw},
                            {QStringLiteral("Z"), task},
                            {QStringLiteral("D"), QLatin1String(l.dzial)},
                            {QStringLiteral("R"), QLatin1String(l.rozdzial)},
                            {QStringLiteral("P"), QLatin1String(l.par)},
                            {QStringLiteral("P4"), QLatin1String(l.par4)},
                            {QStringLiteral("W"), amount},
                            {QStringLiteral("PRZ"), QLatin1String(l.przeplyw)}});
        // Stops here for revenue, which has no task, and for positions of requests, which go to
        // another table. Only expenditure of a unit's plan gets a financing row.
        if (!task || table != QLatin1String("PB_BUDZET_J_POZ")) return;
        // One source carries the whole position, so its amount repeats the position's and the two
        // agree. The position's key ties the rows together. The office's 62000 with source BP is
        // financed from BP; its 1650000 of salaries names no source and falls back to BG.
        conn_.execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, DATA, LASTMODIFY, IDD,"
                                     " ID_UCHWALY, LASTOPERMOD) VALUES (:Z, :R, :R, :ZF, :K, 'P', CURRENT_DATE, CURRENT_TIMESTAMP, :IDD,"
                                     " :U, 0)"),
                      {{QStringLiteral("Z"), task},
                       {QStringLiteral("R"), rok},
                       {QStringLiteral("ZF"), sources_.value(*l.source ? QLatin1String(l.source) : QLatin1String("BG"))},
                       {QStringLiteral("K"), amount},
                       {QStringLiteral("IDD"), idd},
                       {QStringLiteral("U"), idUchwaly}});
    }

    // Creates the organ's version and links the given unit plans to it. An approval date sets the
    // start 20 days earlier, so 2025-12-18 gives 2025-11-28, ten days after the units' versions
    // were started. Without a date the approval stays NULL and the start is 2026-11-10.
    int organVersion(int idUchwaly, const QString& rok, int status, const QDate& zatw, const std::vector<int>& plans)
    {
        const int organ = id(QStringLiteral("INSERT INTO PB_BUDZET_O (IDSPRAW, ROK, STATUS, WERSJA, ID_UCHWALY, DATAROZP, DATAZATW)"
                                            " VALUES (0, :ROK, :ST, 1, :U, :ROZP, :Z) RETURNING IDSPRAW"),
                             {{QStringLiteral("ROK"), rok},
                              {QStringLiteral("ST"), status},
                              {QStringLiteral("U"), idUchwaly},
                              {QStringLiteral("ROZP"), zatw.isValid() ? zatw.addDays(-20) : QDate(2026, 11, 10)},
                              {QStringLiteral("Z"), zatw.isValid() ? QVariant(zatw) : QVariant()}});
        // Year and unit are copied from the stored plan, so the plan's header must exist already;
        // for a missing key the SELECT finds nothing and no link is written.
        for (int p : plans)
            conn_.execute(QStringLiteral("INSERT INTO PB_BUDZET_O_J (IDSPRAW, ROK, ID_BUD_J, ID_JB)"
                                         " SELECT :O, ROK, IDSPRAW, ID_JB FROM PB_BUDZET_J WHERE IDSPRAW = :J"),
                          {{QStringLiteral("O"), organ}, {QStringLiteral("J"), p}});
        return organ;
    }

    // Adopted plans of the budget resolution and of the change, the organ versions of both,
    // schedules, demands and transfers, the expected execution in autumn.
    void lastYear()
    {
        const QString rok = kLastYear;
        // The two dates also set the days of the schedules: both generations are approved five
        // days after the resolution they belong to.
        const QDate adopted(2025, 12, 18), changed(2026, 3, 26);
        std::vector<int> plans, changes;
        std::map<QString, int> planOf;
        for (const char* u : kUnits) {
            const int p = planVersion(QStringLiteral("PB_BUDZET_J"), units_.value(QLatin1String(u)), rok, 9, 1, budget_, adopted);
            plans.push_back(p);
            planOf[QLatin1String(u)] = p;
            // The table holds all units mixed together, so it is scanned once per unit and only
            // the matching lines are written.
            for (const Line& l : kPlan)
                if (qstrcmp(l.unit, u) == 0) position(QStringLiteral("PB_BUDZET_J_POZ"), p, l, l.amount, rok, budget_);
        }
        organVersion(budget_, rok, 9, adopted, plans);
        // These are the units that have lines in kChange. A change for another unit needs its code
        // here too, or its lines would count in the schedules without a plan behind them.
        for (const char* u : {"UG", "GOPS"}) {
            // The change gets a plan version of its own that holds only the differences, numbered
            // 1 again because it belongs to another resolution.
            const int p = planVersion(QStringLiteral("PB_BUDZET_J"), units_.value(QLatin1String(u)), rok, 9, 1, change_, changed);
            changes.push_back(p);
            for (const Line& l : kChange)
                if (qstrcmp(l.unit, u) == 0) position(QStringLiteral("PB_BUDZET_J_POZ"), p, l, l.amount, rok, change_);
        }
        organVersion(change_, rok, 9, changed, changes);

        // The plan after the change, by unit, flow and chapter: what schedules and execution spread.
        std::map<std::tuple<QString, QString, QString, QString>, double> chapters;
        for (const Line* set : {static_cast<const Line*>(kPlan), static_cast<const Line*>(kChange)}) {
            // A plain pointer no longer knows the length of its array, so the size is chosen by
            // comparing the address with kPlan.
            const size_t n = set == kPlan ? std::size(kPlan) : std::size(kChange);
            for (size_t i = 0; i < n; ++i) {
                const Line& l = set[i];
                // Lines of one chapter are summed whatever their paragraph or task. The office's
                // expenditure in 60016 becomes 180000 + 1400000 + 1000000 from the plan plus
                // 300000 from the change, 2880000 in all.
                chapters[{QLatin1String(l.unit), QLatin1String(l.przeplyw), QLatin1String(l.dzial), QLatin1String(l.rozdzial)}] += l.amount;
            }
        }
        schedules(rok, changed, chapters);
        // Pairs each plan with the date of its own resolution, so schedules of the budget and of
        // the change get different days.
        std::vector<std::pair<int, QDate>> adoptedPlans;
        for (int p : plans) adoptedPlans.emplace_back(p, adopted);
        for (int p : changes) adoptedPlans.emplace_back(p, changed);
        firstGenerationSchedules(adoptedPlans);
        demandsAndTransfers(rok);
        expectedExecution(rok);
    }

    // Second-generation schedules by chapter, decided as the level of both flows, one approved
    // version per unit spread evenly over the months (the remainder in December).
    void schedules(const QString& rok, const QDate& day,
                   const std::map<std::tuple<QString, QString, QString, QString>, double>& chapters)
    {
        // The level is decided for the year being planned too, so that its schedules can start.
        for (const QString& year : {rok, kThisYear})
            for (const char* flow : {"W", "D"})
                conn_.execute(QStringLiteral("INSERT INTO PB_HARM_KLAS_B (ROKB, PRZEPLYW, KLAS_B, STATUS) VALUES (:R, :P, ';DZIAL;ROZDZIAL', 9)"),
                              {{QStringLiteral("R"), year}, {QStringLiteral("P"), QLatin1String(flow)}});
        // Collects the version key of each unit, because the chapter rows below come sorted by
        // unit code and not in the order of kUnits.
        QHash<QString, int> versions;
        for (const char* u : kUnits) {
            // The header belongs to the change resolution, as the amounts spread below already
            // include the change.
            const int h = id(QStringLiteral("INSERT INTO PB_HARMONOGRAMY (ID_HARMONOGRAMY, DATA_H, ROKB, ID_JB, ID_UCHWALY)"
                                            " VALUES (0, :D, :R, :JB, :U) RETURNING ID_HARMONOGRAMY"),
                             {{QStringLiteral("D"), day}, {QStringLiteral("R"), rok}, {QStringLiteral("JB"), units_.value(QLatin1String(u))},
                              {QStringLiteral("U"), change_}});
            versions[QLatin1String(u)] =
                id(QStringLiteral("INSERT INTO PB_HARM_WERSJE (ID_HARM_WERSJE, ID_HARMONOGRAMY, WERSJA, STATUS, START_DATE, LAST_DATE,"
                                  " ZATW_DATE, WYS_DATE) VALUES (0, :H, 1, 20, :D, :D, :D, :D) RETURNING ID_HARM_WERSJE"),
                   {{QStringLiteral("H"), h}, {QStringLiteral("D"), day.addDays(5)}});
        }
        // The map has one entry per unit, flow and chapter, so a chapter gives one row for income
        // and another for expenditure when it has both.
        for (const auto& [key, total] : chapters) {
            const auto& [unit, flow, dzial, rozdzial] = key;
            QVariantMap params{{QStringLiteral("V"), versions.value(unit)},
                               {QStringLiteral("P"), flow},
                               {QStringLiteral("D"), dzial},
                               {QStringLiteral("R"), rozdzial}};
            const std::array<double, 12> months = evenMonths(total);
            // Column names and placeholders are built in the same loop, which keeps the twelve
            // names and the twelve bound values in step: ", M1" goes with ", :M1" and months[0].
            QString cols, vals;
            for (int m = 1; m <= 12; ++m) {
                cols += QStringLiteral(", M%1").arg(m);
                vals += QStringLiteral(", :M%1").arg(m);
                params.insert(QStringLiteral("M%1").arg(m), months[size_t(m - 1)]);
            }
            // The five zeros fill the finer keys, such as task and source, which a schedule
            // decided by division and chapter does not use.
            conn_.execute(QStringLiteral("INSERT INTO PB_HARM_POS (ID_HARM_POS, ID_HARM_WERSJE, PRZEPLYW, DZIAL, ROZDZIAL, ID_GR_PAR,"
                                         " ID_GR_ZAD, ID_ZADANIA, ID_GR_ZF, ID_ZF%1) VALUES (0, :V, :P, :D, :R, 0, 0, 0, 0, 0%2)")
                              .arg(cols, vals),
                          params);
        }
    }

    // The months as the schedules spread an amount: evenly, the remainder in December.
    static std::array<double, 12> evenMonths(double total)
    {
        std::array<double, 12> months;
        // Rounds down to hundredths and lets December absorb the rest, so the twelve months add up
        // to the total. For 100000 eleven months get 8333.33 and December 8333.37. A negative
        // total works as well: -20000 gives -1666.67 eleven times and -1666.63 at the end.
        const double month = std::floor(total / 12.0 * 100.0) / 100.0;
        for (int m = 0; m < 11; ++m) months[size_t(m)] = month;
        // Rounding again removes the small binary error that the multiplication and subtraction
        // leave behind.
        months[11] = std::round((total - 11 * month) * 100.0) / 100.0;
        return months;
    }

    // First-generation schedules of the adopted plans, one adopted version per plan with every
    // position spread evenly over the months: the demands and transfers are held against these,
    // whatever generation the schedule windows show.
    void firstGenerationSchedules(const std::vector<std::pair<int, QDate>>& plans)
    {
        for (const auto& [plan, adopted] : plans) {
            // Start and approval share one date, five days after the plan's resolution: 2025-12-23
            // for the budget and 2026-03-31 for the change.
            const int harm = id(QStringLiteral("INSERT INTO PB_HARM_J (ID_BUDZET_J, STATUS, WERSJA, DATAROZP, STARTOPER, DATAZATW, ZATWOPER)"
                                               " VALUES (:B, 9, 1, :D, 0, :D, 0) RETURNING ID_HARM"),
                                {{QStringLiteral("B"), plan}, {QStringLiteral("D"), adopted.addDays(5)}});
            std::vector<std::pair<int, double>> positions;
            {
                // Positions are read back from the database because position() does not return
                // their keys. They are collected first and written afterwards, so the statement is
                // finished before the inserts begin.
                db::Statement st(conn_, QStringLiteral("SELECT IDD, WARTOSC FROM PB_BUDZET_J_POZ WHERE IDSPRAW = :S ORDER BY IDD"));
                st.bindAll({{QStringLiteral("S"), plan}});
                st.execute();
                while (st.next()) positions.emplace_back(st.value(0).toInt(), st.value(1).toDouble());
            }
            for (const auto& [idd, total] : positions) {
                QVariantMap params{{QStringLiteral("H"), harm}, {QStringLiteral("IDD"), idd}};
                QString cols, vals;
                const std::array<double, 12> months = evenMonths(total);
                // Every month has an amount and a marker beside it; the marker is the constant
                // 'r', so only the amounts are bound as parameters.
                for (int m = 1; m <= 12; ++m) {
                    cols += QStringLiteral(", M%1, S%1").arg(m);
                    vals += QStringLiteral(", :M%1, 'r'").arg(m);
                    params.insert(QStringLiteral("M%1").arg(m), months[size_t(m - 1)]);
                }
                // Scheme 6: months typed by hand.
                conn_.execute(QStringLiteral("INSERT INTO PB_HARM_J_POZ (ID_HARM, ID_BUDZET_J_POZ, SCHEMA_ID%1) VALUES (:H, :IDD, 6%2)")
                                  .arg(cols, vals),
                              params);
            }
        }
        // The resolutions' schedules are adopted with them.
        conn_.execute(QStringLiteral("UPDATE PB_UCHWALY_N SET STATUS_H = 9 WHERE ID_UCHWALY IN (:B, :C)"),
                      {{QStringLiteral("B"), budget_}, {QStringLiteral("C"), change_}});
    }

    // April's demand of the primary school, paid by a transfer from the office; May's, still
    // being written, of the social welfare centre.
    void demandsAndTransfers(const QString& rok)
    {
        // Inserts the head of a demand for one month and returns its key. The month is also the
        // period number, and the first day of the month serves as the document's date.
        auto demand = [&](const char* unit, int month, int status, const char* numer) {
            // The end is reached by going one month on and one day back, so April ends on the 30th
            // without a table of month lengths.
            const QDate from(rok.toInt(), month, 1);
            return id(QStringLiteral("INSERT INTO PB_ZAPOTRZEB (PREFIX, NUMER, POSTFIX, ID_JB, ROK, OKRES, DATA_OD, DATA_DO, STATUS, DATA, OPER)"
                                     " VALUES (:PRE, :NR, :POST, :J, :R, :M, :OD, :DO, :S, :OD, 0) RETURNING ID_ZAPOTRZEB"),
                      // The window joins the three parts with "/": SP1/4/2026.
                      {{QStringLiteral("PRE"), QLatin1String(unit)},
                       {QStringLiteral("NR"), QLatin1String(numer)},
                       {QStringLiteral("POST"), rok},
                       {QStringLiteral("J"), units_.value(QLatin1String(unit))},
                       {QStringLiteral("R"), rok},
                       {QStringLiteral("M"), month},
                       {QStringLiteral("OD"), from},
                       {QStringLiteral("DO"), from.addMonths(1).addDays(-1)},
                       {QStringLiteral("S"), status}});
        };
        // Adds one expenditure line and returns its key, which the transfer needs to say which
        // line it pays.
        auto line = [&](int d, const char* dzial, const char* rozdzial, const QDate& day, double amount) {
            return id(QStringLiteral("INSERT INTO PB_ZAPOTRZEB_POZ (ID_ZAPOTRZEB, DZIAL, ROZDZIAL, DZIEN, PRZEPLYW, WARTOSC)"
                                     " VALUES (:Z, :D, :R, :DZ, 'W', :V) RETURNING ID_ZAPOTRZEB_POZ"),
                      {{QStringLiteral("Z"), d}, {QStringLiteral("D"), QLatin1String(dzial)}, {QStringLiteral("R"), QLatin1String(rozdzial)},
                       {QStringLiteral("DZ"), day}, {QStringLiteral("V"), amount}});
        };
        const int sp1 = demand("SP1", 4, 20, "4");
        // Both amounts stay below one month of the plan. Chapter 80101 has 3175000 for the year,
        // about 264583 a month, against 230000; chapter 80148 has 225000, or 18750 a month,
        // against 14500.
        const int salaries = line(sp1, "801", "80101", QDate(2026, 4, 8), 230000);
        const int canteen = line(sp1, "801", "80148", QDate(2026, 4, 15), 14500);
        const int transfer = id(QStringLiteral("INSERT INTO PB_PRZELEWY (ID_OD, ID_DO, TYP_OD, TYP_DO, ROK, STATUS, DATA, OPER)"
                                               " VALUES (:OD, :DO, 'J', 'J', :R, 20, DATE '2026-04-07', 0) RETURNING ID_PRZELEW"),
                                {{QStringLiteral("OD"), units_.value(QStringLiteral("UG"))},
                                 {QStringLiteral("DO"), units_.value(QStringLiteral("SP1"))},
                                 {QStringLiteral("R"), rok}});
        // The amounts repeat those of the demand lines, so the transfer covers the demand in full,
        // 244500 together. Changing a line above means changing its value here.
        for (const auto& [l, v] : {std::pair{salaries, 230000.0}, std::pair{canteen, 14500.0}})
            conn_.execute(QStringLiteral("INSERT INTO PB_PRZELEWY_ZAPOTRZEB (ID_PRZELEW, ID_ZAPOTRZEB_POZ, WARTOSC) VALUES (:P, :Z, :V)"),
                          {{QStringLiteral("P"), transfer}, {QStringLiteral("Z"), l}, {QStringLiteral("V"), v}});
        const int gops = demand("GOPS", 5, 1, "5");
        // These two also fit into a month of the schedule: 810000 / 12 = 67500 for chapter 85219
        // and 3156000 / 12 = 263000 for chapter 85502.
        line(gops, "852", "85219", QDate(2026, 5, 8), 64000);
        line(gops, "855", "85502", QDate(2026, 5, 20), 262000);
    }

    // The expected execution as of the end of October: 97% of the plan after the change.
    void expectedExecution(const QString& rok)
    {
        // One document covers the year, and the loop below hangs a part for each unit under it.
        const int doc = id(QStringLiteral("INSERT INTO PB_PWYK (ID_PWYK, ROKB, DATA_PWYK, STATUS, DATAROZP, TYP_WYK)"
                                          " VALUES (0, :R, DATE '2026-10-31', 1, DATE '2026-11-02', 1) RETURNING ID_PWYK"),
                           {{QStringLiteral("R"), rok}});
        for (const char* u : kUnits) {
            const int part = id(QStringLiteral("INSERT INTO PB_PWYK_J (ID_PWYK_J, ID_JB, ROK, ID_PWYK, STATUS, DATAROZP)"
                                               " VALUES (0, :JB, :R, :P, 1, DATE '2026-11-02') RETURNING ID_PWYK_J"),
                                {{QStringLiteral("JB"), units_.value(QLatin1String(u))}, {QStringLiteral("R"), rok}, {QStringLiteral("P"), doc}});
            for (const Line& l : kPlan) {
                if (qstrcmp(l.unit, u) != 0) continue;
                // Starts from the adopted amount and adds the changes that have the same unit,
                // flow, chapter and both paragraph fields. The division needs no test, since the
                // chapter codes used here begin with it. The result is built from plan lines, so a
                // change without a matching plan line would not show up; the present ones all have
                // a match.
                double amount = l.amount;
                for (const Line& c : kChange)
                    if (qstrcmp(c.unit, u) == 0 && qstrcmp(c.przeplyw, l.przeplyw) == 0 && qstrcmp(c.rozdzial, l.rozdzial) == 0 &&
                        qstrcmp(c.par, l.par) == 0 && qstrcmp(c.par4, l.par4) == 0)
                        amount += c.amount;
                // Amounts are rounded to whole zł. The road's own share is (1400000 + 300000) *
                // 0.97 = 1649000, while its line with the Union's money stays at 970000, as the
                // change does not touch it.
                conn_.execute(QStringLiteral("INSERT INTO PB_PWYK_J_POZ (ID_PWYK_J_POZ, ID_PWYK_J, PRZEPLYW, DZIAL, ROZDZIAL, PAR, PAR4,"
                                             " ID_ZADANIA, WARTOSC) VALUES (0, :J, :PRZ, :D, :R, :P, :P4, :Z, :W)"),
                              {{QStringLiteral("J"), part},
                               {QStringLiteral("PRZ"), QLatin1String(l.przeplyw)},
                               {QStringLiteral("D"), QLatin1String(l.dzial)},
                               {QStringLiteral("R"), QLatin1String(l.rozdzial)},
                               {QStringLiteral("P"), QLatin1String(l.par)},
                               {QStringLiteral("P4"), QLatin1String(l.par4)},
                               {QStringLiteral("Z"), taskOf(l)},
                               {QStringLiteral("W"), std::round(amount * 0.97)}});
            }
        }
    }

    // The project: every unit's final plan (4% over last year), the office with a working second
    // version beside it, the organ's final version over the final plans, and an open request.
    void thisYear()
    {
        const QString rok = kThisYear;
        std::vector<int> finals;
        for (const char* u : kUnits) {
            const int unit = units_.value(QLatin1String(u));
            // The empty date means not yet approved, so the version gets no approval date and the
            // default start.
            const int p = planVersion(QStringLiteral("PB_BUDZET_J"), unit, rok, 0, 1, project_, {});
            finals.push_back(p);
            const bool office = qstrcmp(u, "UG") == 0;
            // Only the office has a second version; for the other units 0 serves as the mark that
            // there is none to fill.
            const int working = office ? planVersion(QStringLiteral("PB_BUDZET_J"), unit, rok, 1, 2, project_, {}) : 0;
            for (const Line& l : kPlan) {
                if (qstrcmp(l.unit, u) != 0) continue;
                // The multi-year road goes on with the rest of its cost; the one-year tasks are done.
                double amount = std::round(l.amount * 1.04 / 100.0) * 100.0;
                // Leaves out the water main, the oven and the grants under paragraph 629. What
                // remains is last year's adopted amount, without the change, raised by 4% and
                // rounded to hundreds: 62000 becomes 64480 and is stored as 64500.
                if (qstrcmp(l.task, "WOD-POR") == 0 || qstrcmp(l.task, "PIEC") == 0 || qstrcmp(l.par, "629") == 0) continue;
                position(QStringLiteral("PB_BUDZET_J_POZ"), p, l, amount, rok, project_);
                // The working version differs from the final one in a single line: promotion goes
                // from 31200 to 46200, which gives the two versions something to compare.
                if (working) position(QStringLiteral("PB_BUDZET_J_POZ"), working, l, qstrcmp(l.task, "PROMO") == 0 ? amount + 15000 : amount,
                                      rok, project_);
            }
        }
        // Only the final versions are linked; the office's working version was never added to the
        // list.
        organVersion(project_, rok, 0, {}, finals);

        const int gops = units_.value(QStringLiteral("GOPS"));
        // The request comes before its version, which stores the request's key.
        const int request = id(QStringLiteral("INSERT INTO PB_WNIOSKI (ID_WNIOSKU, ID_JB, ROKB, STATUS, PODTYP, DATA_W, NR_W, DATAROZP)"
                                              " VALUES (0, :JB, :R, 1, 2, DATE '2026-11-20', '1/2027', DATE '2026-11-20') RETURNING ID_WNIOSKU"),
                               {{QStringLiteral("JB"), gops}, {QStringLiteral("R"), rok}});
        // A request's version names its request in ID_UCHWALY.
        const int version = planVersion(QStringLiteral("PB_WNIOSEK_J"), gops, rok, 1, 1, request, {});
        // Because of the table name, position() writes the lines without financing rows, so a
        // request does not count as money assigned to a task.
        for (const Line& l : kRequest) position(QStringLiteral("PB_WNIOSEK_J_POZ"), version, l, l.amount, rok, request);
    }

    // The forecast's undertakings: the road of the programme, the school's thermal upgrade with the
    // regional programme's money and the pupils' transport contract. Their limits by year and
    // source were adopted with last year's forecast; this year's project moves two of them. The
    // costs incurred before, the split over the two expenditure groups the forecast marks as its
    // own (the standard groups of current and capital expenditure).
    void undertakings()
    {
        // The year is the one in which the money is to be spent, not the year of the forecast that
        // sets the limit.
        struct Limit {
            const char* rok;
            const char* source;
            double amount;
        };
        const struct {
            const char* kod;      // task of the office; a new one unless among kTasks
            // Needed only when the task has to be created. The road has none, because tasks() has
            // stored it already.
            const char* nazwa;
            const char* rodzaj;
            const char* type;     // PB_S_TYPY_WPF.KOD
            QDate od, to;
            // For the road this is the sum of everything listed: 240000 of earlier costs, 5596000
            // of adopted limits and 100000 from the project make 5936000.
            double value;         // the undertaking's total cost
            const char* cel;
            const char* group;    // of the split: B000 current, M000 capital
            // The project's entries are differences on top of the adopted limits, hence the
            // -30000. The road's adopted amounts follow the plan: 1700000 for 2026 is 1400000 plus
            // the change of 300000, and 1456000 and 1040000 for 2027 are last year's lines raised
            // by 4%.
            std::vector<Limit> adopted, project;
            std::vector<Limit> costs;
        } rows[] = {
            {"DR-ZLD", nullptr, "M", "zad.inw.", QDate(2025, 3, 1), QDate(2028, 10, 31), 5936000,
             "Poprawa bezpieczeństwa i dostępności komunikacyjnej sołectw Dąbrówka i Zielona Łąka", "M000",
             {{"2026", "BG", 1700000}, {"2026", "UE", 1000000}, {"2027", "BG", 1456000}, {"2027", "UE", 1040000}, {"2028", "BG", 400000}},
             {{"2028", "BG", 100000}},
             {{"2025", "BG", 240000}}},
            {"TERMO-SP1", "Termomodernizacja budynku Szkoły Podstawowej nr 1", "M", "ue", QDate(2026, 4, 1), QDate(2028, 9, 30), 980000,
             "Zmniejszenie zużycia energii cieplnej w budynku szkoły o 40%", "M000",
             {{"2026", "BG", 50000}, {"2027", "BG", 120000}, {"2027", "UE", 480000}, {"2028", "BG", 60000}, {"2028", "UE", 240000}},
             {{"2027", "UE", -30000}},
             {}},
            {"DOWOZ-UM", "Dowóz uczniów do szkół – umowa przewozowa na lata 2026–2028", "B", "umowy", QDate(2026, 1, 1),
             QDate(2028, 12, 31), 660000, "Zapewnienie bezpłatnego transportu uczniów do szkół gminnych", "B000",
             {{"2026", "BG", 210000}, {"2027", "BG", 220000}, {"2028", "BG", 230000}},
             {},
             {}},
        };
        // standardGroups() stores its groups with 'N', so the flag can be set only after it has
        // run. The flow is part of the condition because a code alone does not identify a group.
        for (const char* kod : {"B000", "M000"})
            conn_.execute(QStringLiteral("UPDATE PB_S_GRUPY_PAR_X SET WPF = 'T' WHERE KOD_GRPAR = :K AND PRZEPLYW = 'W'"),
                          {{QStringLiteral("K"), QLatin1String(kod)}});
        auto resolution = [this](const char* nr) {
            return id(QStringLiteral("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE NR_U = :N"), {{QStringLiteral("N"), QLatin1String(nr)}});
        };
        // The forecast has resolutions of its own, different from those of the budget that keys()
        // has read.
        const int adopted = resolution("XXI/146/2025"), project = resolution("projekt WPF/2027");
        const int own = id(QStringLiteral("SELECT ID_GRZ FROM PB_S_GRUPYZ WHERE KOD = '100' AND TYP_GR = 1"));
        const int office = units_.value(QStringLiteral("UG"));
        for (const auto& u : rows) {
            const QString key = QStringLiteral("UG/") + QLatin1String(u.kod);
            // A key of 0 means that the task is not there yet. This is the case for the school's
            // upgrade and the transport contract.
            int task = tasks_.value(key);
            if (!task) {
                task = addTask(office, QLatin1String(u.kod), QString::fromUtf8(u.nazwa), QLatin1String(u.rodzaj), own, 0, u.od, u.to);
                // Must be stored, since euProject() looks the school's upgrade up under this key.
                tasks_[key] = task;
                // The membership lasts as long as the undertaking, unlike the fixed periods used
                // in tasks().
                conn_.execute(QStringLiteral("INSERT INTO PB_GRUPY_Z (ID_ZADANIA, ID_GRZ, DATA_OD, DATA_DO) VALUES (:Z, :G, :OD, :DO)"),
                              {{QStringLiteral("Z"), task}, {QStringLiteral("G"), own}, {QStringLiteral("OD"), u.od}, {QStringLiteral("DO"), u.to}});
            }
            // Applies to reused and new tasks alike, and fills the columns that addTask() does not
            // know about: type, total cost and aim.
            conn_.execute(QStringLiteral("UPDATE PB_ZADANIA SET TYP_WPF = (SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = :T), WARTOSC_K = :W,"
                                         " CEL = :C WHERE ID_ZADANIA = :Z"),
                          {{QStringLiteral("T"), QLatin1String(u.type)},
                           {QStringLiteral("W"), u.value},
                           {QStringLiteral("C"), QString::fromUtf8(u.cel)},
                           {QStringLiteral("Z"), task}});
            // Writes to the same table as position(), but with 0 in place of the position's key,
            // so these rows are limits for a year and belong to no line of a plan. Costs, marked
            // 'U', are dated on the last day of their year, 2025-12-31 for the road; limits have
            // no date.
            const auto write = [&](const std::vector<Limit>& limits, const char* rodzaj, const QString& rokb, int idUchwaly) {
                for (const Limit& l : limits)
                    conn_.execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, KWOTA, RODZAJ, DATA, LASTMODIFY, IDD,"
                                                 " ID_UCHWALY, LASTOPERMOD) VALUES (:Z, :R, :B, :ZF, :K, :RODZAJ, :D, CURRENT_TIMESTAMP, 0, :U, 0)"),
                                  {{QStringLiteral("Z"), task},
                                   {QStringLiteral("R"), QLatin1String(l.rok)},
                                   {QStringLiteral("B"), rokb},
                                   {QStringLiteral("ZF"), sources_.value(QLatin1String(l.source))},
                                   {QStringLiteral("K"), l.amount},
                                   {QStringLiteral("RODZAJ"), QLatin1String(rodzaj)},
                                   {QStringLiteral("D"), *rodzaj == 'U' ? QVariant(QDate(QByteArray(l.rok).toInt(), 12, 31)) : QVariant()},
                                   {QStringLiteral("U"), idUchwaly}});
            };
            // Costs already incurred belong to no resolution, so 0 is stored for it.
            write(u.costs, "U", kLastYear, 0);
            write(u.adopted, "P", kLastYear, adopted);
            write(u.project, "P", kThisYear, project);
            // The split over the groups: each year's limits as its resolution left them.
            const int group = id(QStringLiteral("SELECT ID_GRPAR FROM PB_S_GRUPY_PAR_X WHERE KOD_GRPAR = :K AND PRZEPLYW = 'W'"),
                                 {{QStringLiteral("K"), QLatin1String(u.group)}});
            // Works once per resolution. Undertakings without project entries, such as the
            // transport contract, give an empty map there and no rows.
            for (const auto& [limits, idUchwaly] : {std::pair{&u.adopted, adopted}, std::pair{&u.project, project}}) {
                std::map<QString, double> years;
                // Merges the sources, because the split is kept by year only. The road's adopted
                // limits become 2700000 for 2026, 2496000 for 2027 and 400000 for 2028.
                for (const Limit& l : *limits) years[QLatin1String(l.rok)] += l.amount;
                for (const auto& [rok, amount] : years)
                    conn_.execute(QStringLiteral("INSERT INTO PB_GRPAR_WPF (ID_ZADANIA, ID_GRPAR, ID_UCHWALY, ROK, WARTOSC) VALUES (:Z, :G, :U, :R, :W)"),
                                  {{QStringLiteral("Z"), task}, {QStringLiteral("G"), group}, {QStringLiteral("U"), idUchwaly},
                                   {QStringLiteral("R"), rok}, {QStringLiteral("W"), amount}});
            }
        }
    }

    // The school's thermal upgrade is co-financed from the Union: its project in the register, on the
    // environment programme's energy priority, with the undertaking's task under it.
    void euProject()
    {
        // MIN leaves a single key when several entries share the name. If there is none the result
        // is NULL, which becomes 0 here and is stored as NULL again below.
        const int item = id(QStringLiteral("SELECT MIN(ID_KLAS_UE) FROM PB_S_KLAS_UE WHERE NAZWA = :N"),
                            {{QStringLiteral("N"), QStringLiteral("Infrastruktura energetyczna przyjazna środowisku")}});
        // The thermal upgrade of public buildings among the categories of intervention.
        const int category = id(QStringLiteral("SELECT ID_KAT FROM PB_S_KATEGORIE_UE WHERE KOD = '013'"));
        // The project runs over the same dates as the undertaking it finances, 2026-04-01 to
        // 2028-09-30.
        const int project = id(QStringLiteral("INSERT INTO PB_ZADANIA_UE (ID_UE, KOD, NAZWA, ID_KLAS_UE, ID_KAT, DATA_OD, DATA_DO)"
                                              " VALUES (0, :K, :N, :KL, :KAT, :OD, :DO) RETURNING ID_UE"),
                               {{QStringLiteral("K"), QStringLiteral("POIS.10.03-SP1")},
                                {QStringLiteral("N"), QStringLiteral("Termomodernizacja Szkoły Podstawowej nr 1 w Dąbrówce")},
                                {QStringLiteral("KL"), item ? QVariant(item) : QVariant()},
                                {QStringLiteral("KAT"), category ? QVariant(category) : QVariant()},
                                {QStringLiteral("OD"), QDate(2026, 4, 1)},
                                {QStringLiteral("DO"), QDate(2028, 9, 30)}});
        // The link is set from the task to the project. The task is filed under the office, not
        // under the school, so the key starts with UG.
        conn_.execute(QStringLiteral("UPDATE PB_ZADANIA SET ID_UE = :UE WHERE ID_ZADANIA = :Z"),
                      {{QStringLiteral("UE"), project}, {QStringLiteral("Z"), tasks_.value(QStringLiteral("UG/TERMO-SP1"))}});
    }

    // The project year's forecast under "projekt WPF/2027": a working version for 2027-2036 with
    // the typed items (income, current expenditure, debt service, new loans, the surplus of past
    // years) and the undertakings' limits; property expenditure takes what is left, so the budget
    // balances every year. The debt falls by its repayments; the interest is 6% of the debt at
    // the year's start. The three years before and the debt at the end of 2026 are the starting
    // values the forecast window keeps beside its years.
    void forecast()
    {
        // The last year is first + years - 1, so ten years from 2027 end in 2036; the text in the
        // remarks column has to be changed by hand if either value changes.
        const int first = kThisYear.toInt(), years = 10;
        const int resolution = id(QStringLiteral("SELECT ID_UCHWALY FROM PB_UCHWALY_N WHERE NR_U = 'projekt WPF/2027'"));
        const int version = id(QStringLiteral("INSERT INTO PB_WPF_PROG (ID_WPF_PROG, NR, ROK, ROK_OD, ROK_DO, STATUS, WERSJA, DATAROZP,"
                                              " LASTMODIFY, ID_UCHWALY, UWAGI) VALUES (0, '1/2027', :ROK, :ROK, :DO, 1, 1, DATE '2026-11-13',"
                                              " DATE '2026-11-13', :U, 'Projekt prognozy na lata 2027-2036') RETURNING ID_WPF_PROG"),
                               {{QStringLiteral("ROK"), kThisYear}, {QStringLiteral("DO"), QString::number(first + years - 1)},
                                {QStringLiteral("U"), resolution}});
        // Item code, then year, then amount. All figures are gathered here first, so one pass at
        // the end can write a position per item with its years in order.
        std::map<QString, std::map<int, double>> amounts;
        // Carried through the loop from year to year; the first value is the debt at the end of
        // the year before the forecast and is stored as such in the next line.
        double debt = 6800000;
        amounts[QStringLiteral("M100")][first - 1] = debt;
        // Four items for the three years before the forecast. S100 and A100 are given for these
        // years only; A110 and A130 go on in the loop below.
        const struct {
            int year;
            double a110, a130, s100, a100;
        } before[] = {{first - 3, 21900000, 250000, 21100000, 24400000},
                      {first - 2, 22800000, 300000, 21900000, 25600000},
                      {first - 1, 23800000, 280000, 22700000, 27900000}};
        for (const auto& b : before) {
            amounts[QStringLiteral("A110")][b.year] = b.a110;
            amounts[QStringLiteral("A130")][b.year] = b.a130;
            amounts[QStringLiteral("S100")][b.year] = b.s100;
            amounts[QStringLiteral("A100")][b.year] = b.a100;
        }
        const double propertyIncome[] = {3520000, 1720000, 400000};  // the Union's money for the undertakings, then sales
        // The sums of the limits in undertakings(), changes included: for 2027 the road's 2496000
        // and the school's 570000 make 3066000, for 2028 it is 500000 + 300000 = 800000. They must
        // be kept in step by hand.
        const double limitedProperty[] = {3066000, 800000};          // the road and the school's upgrade
        // The limits of the transport contract for 2027 and 2028. The array is shorter than the
        // forecast, so the loop reads it only for n below 2 and puts 0 afterwards.
        const double limitedCurrent[] = {220000, 230000};            // the pupils' transport contract
        const auto thousands = [](double v) { return std::round(v / 1000) * 1000; };
        // J100 closes each year: income, surplus and loans less current expenditure, interest and
        // repayment. For 2027 that is 24600000 + 3520000 + 800000 + 1500000 - 22900000 - 408000 -
        // 1100000 = 6012000, which leaves room for the 3066000 of limits in J110.
        for (int n = 0; n < years; ++n) {
            const int y = first + n;
            auto set = [&](const char* item, double v) { amounts[QLatin1String(item)][y] = v; };
            // Growth is compounded from the first year, and only the result is rounded, so
            // rounding errors do not pile up: 24600000 in 2027 and 25338000 in 2028.
            const double a110 = thousands(24600000 * std::pow(1.03, n));
            const double a120 = n < 3 ? propertyIncome[n] : 300000;
            const double b100 = thousands(22900000 * std::pow(1.028, n));
            const double loans = n == 0 ? 1500000 : 0, surplus = n == 0 ? 800000 : 0;
            // Has to be taken before the debt is updated, since interest is due on the debt at the
            // start of the year: 6800000 * 0.06 = 408000 in 2027, and 432000 in 2028 on the
            // 7200000 left by then.
            const double interest = thousands(debt * 0.06);
            // The cap keeps the debt from going below zero. By the end of 2034 only 100000 is
            // left, so 2035 repays that and not 800000, and in 2036 both repayment and interest
            // are 0.
            const double repayment = std::min(debt + loans, n < 6 ? 1100000.0 : 800000.0);
            // From here on debt is the value at the end of the year, which M100 stores and the
            // next turn uses as its start.
            debt += loans - repayment;
            set("A110", a110);
            set("A120", a120);
            set("A130", 300000);
            set("B100", b100);
            set("B110", thousands(12400000 * std::pow(1.03, n)));
            set("B120", thousands(610000 * std::pow(1.02, n)));
            set("B150", n < 2 ? limitedCurrent[n] : 0);
            set("D100", surplus);
            set("D110", surplus);
            set("G110", repayment);
            set("G120", interest);
            set("J100", a110 + a120 + surplus + loans - b100 - interest - repayment);
            set("J110", n < 2 ? limitedProperty[n] : 0);
            set("K100", loans);
            set("M100", debt);
            set("V100", surplus + loans);
        }
        // One position per item, then one value per year the item has: thirteen for A110, eleven
        // for M100 with its opening debt, and three for S100.
        for (const auto& [item, byYear] : amounts) {
            const int position = id(QStringLiteral("INSERT INTO PB_WPF_PROG_POZ (IDD, ID_WPF_PROG, ID_S_POZ) VALUES (0, :V, :S) RETURNING IDD"),
                                    {{QStringLiteral("V"), version}, {QStringLiteral("S"), item}});
            for (const auto& [year, amount] : byYear)
                conn_.execute(QStringLiteral("INSERT INTO PB_WPF_PROG_WART (IDD_W, IDD, ROK, WARTOSC) VALUES (0, :P, :R, :W)"),
                              {{QStringLiteral("P"), position}, {QStringLiteral("R"), QString::number(year)}, {QStringLiteral("W"), amount}});
        }
    }

    Connection& conn_;
    // Filled by keys(), while tasks_ grows in tasks() and undertakings(). Units and sources are
    // found by their code, tasks by unit and code joined with a slash.
    QHash<QString, int> units_, sources_, tasks_;
    // Resolution keys of last year's budget, its change and this year's project; they are 0 until
    // keys() has run.
    int budget_ = 0, change_ = 0, project_ = 0;
};

}  // namespace

// The Writer exists for this one call and keeps nothing afterwards. A failed script surfaces here
// as DbError.
void BuildDemoCommune(db::Connection& conn, const QString& script, const QString& grPar2010)
{
    Writer(conn).run(script, grPar2010);
}

}  // namespace tarvo::demo
