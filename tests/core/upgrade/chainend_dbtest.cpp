// The whole chain from the base schema: what it builds, a second run, a version set back, a failure
// injected halfway, and the steps after 0.90.
#include "UpgradeFixture.h"

#include "core/signin/Rights.h"
#include "core/signin/SecMenuCatalog.h"
#include "core/upgrade/UpgradeProcedures.h"

using namespace tarvo;
using namespace tarvo::core;

namespace {

// Everything a run could change: shape, code objects, the generator and the seeded tables.
QStringList snapshot(test::BaseSchemaDatabase& db)
{
    // The queries are ordered so that two snapshots can be compared as plain lists. Column
    // position, type, length and NOT NULL flag are included, so a column that is retyped or moved
    // shows up even if its name stays.
    QStringList out = db.rows("SELECT rf.RDB$RELATION_NAME, rf.RDB$FIELD_NAME, rf.RDB$FIELD_POSITION, f.RDB$FIELD_TYPE,"
                              " f.RDB$CHARACTER_LENGTH, rf.RDB$NULL_FLAG FROM RDB$RELATION_FIELDS rf"
                              " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                              " WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2");
    out << db.rows("SELECT RDB$INDEX_NAME, RDB$RELATION_NAME FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    out << db.rows("SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    // The source text is part of the row, so a procedure made again counts as unchanged only if
    // its text is the same.
    out << db.rows("SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
    // GEN_ID with a step of 0 reads the generator without moving it. A run that drew new ids from
    // GEN_PB would show here even if it left no new row.
    out << db.rows("SELECT GEN_ID(GEN_PB, 0) FROM RDB$DATABASE");
    // CONF is in the list, so the recorded version belongs to the snapshot: after setVersion a new
    // one has to be taken before comparing.
    for (const char* t : {"CONF", "S_SEC_MENU", "S_SEC_R", "PB_S_WPF", "PB_S_TYPY_WPF", "S_PARD", "S_PARW", "PB_UCHWALY_N"})
        out << db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t)));
    return out;
}

// One expected row of PB_S_WPF; the columns that are the same for nearly all items are added where
// the expected text is built.
struct Item {
    const char* id;
    // Order number of the item and what parent refers to. kItems has to be listed in rising kolej,
    // because the rows are read back ORDER BY KOLEJ and compared position by position.
    int kolej;
    const char* kod;
    // Depth in the tree: 0 at the top, otherwise one more than the parent's. A120 has 1 and its
    // child A130 has 2.
    int poziom;
    // The parent's kolej, not its id: A130 holds 1120, the kolej of A120. An item at the top holds
    // 0.
    int parent;
    int suma;
    const char* nazwa;
};

// The forecast item dictionary as the multi-year planning expects it.
const Item kItems[] = {
        {"A100", 1100, "1.", 0, 0, 2, "Dochody ogółem, z tego:"},
        {"A110", 1110, "a)", 1, 1100, 1, "dochody bieżące"},
        {"A120", 1120, "b)", 1, 1100, 1, "dochody majątkowe, w tym:"},
        {"A130", 1121, "-", 2, 1120, 1, "ze sprzedaży majątku"},
        {"B100", 2100, "2.", 0, 0, 1, "Wydatki bieżące  (bez odsetek i prowizji od: kredytów i pożyczek oraz wyemitowanych papierów wartościowych ), w tym:"},
        {"B110", 2110, "a)", 1, 2100, 1, "na wynagrodzenia i składki od nich naliczane"},
        {"B120", 2120, "b)", 1, 2100, 1, "związane z funkcjonowaniem organów JST"},
        {"B130", 2130, "c)", 1, 2100, 1, "z tytułu gwarancji i poręczeń, w tym:"},
        {"B140", 2140, "d)", 1, 2100, 1, "gwarancje i poręczenia podlegające wyłączeniu z limitów spłaty zobowiązań z art. 243 ufp/169sufp"},
        {"B150", 2150, "e)", 1, 2100, 1, "wydatki bieżące objęte limitem art. 226 ust. 4 ufp11"},
        {"C100", 3100, "3.", 0, 0, 3, "Wynik budżetu po wykonaniu wydatków bieżących (bez obsługi długu) (1-2)"},
        {"D100", 4100, "4.", 0, 0, 1, "Nadwyżka budżetowa z lat ubiegłych plus wolne środki, zgodnie z art. 217 ufp, w tym"},
        {"D110", 4110, "a)", 1, 4100, 1, "nadwyżka budżetowa z lat ubiegłych plus wolne środki, zgodnie z art. 217 ufp, angażowane na pokrycie deficytu budżetu roku bieżącego "},
        {"E100", 5100, "5.", 0, 0, 1, "Inne przychody niezwiązane z zaciągnięciem długu12"},
        {"F100", 6100, "6.", 0, 0, 3, "Środki do dyspozycji (3+4+5)"},
        {"G100", 7100, "7.", 0, 0, 2, "Spłata i obsługa długu, z tego:"},
        {"G110", 7110, "a)", 1, 7100, 1, "rozchody z tytułu spłaty rat kapitałowych oraz wykupu papierów wartościowych"},
        {"G120", 7120, "b)", 1, 7100, 1, "wydatki bieżące na obsługę długu"},
        {"H100", 8100, "8.", 0, 0, 1, "Inne rozchody (bez spłaty długu np. udzielane pożyczki)"},
        {"I100", 9100, "9.", 0, 0, 3, "Środki do dyspozycji na wydatki majątkowe (6-7-8)"},
        {"J100", 10100, "10.", 0, 0, 1, "Wydatki majątkowe, w tym:"},
        {"J110", 10110, "a)", 1, 10100, 1, "wydatki majątkowe objęte limitem art. 226 ust. 4 ufp"},
        {"K100", 11100, "11.", 0, 0, 1, "Przychody (kredyty, pożyczki, emisje obligacji)"},
        {"L100", 12100, "12.", 0, 0, 3, "Wynik finansowy budżetu (9-10+11)"},
        {"M100", 13100, "13.", 0, 0, 3, "Kwota długu, w tym:"},
        {"M110", 13110, "a)", 1, 13100, 1, "łączna kwota wyłączeń z art. 243 ust. 3 pkt 1 ufp oraz z art. 170 ust. 3 sufp17"},
        {"M120", 13120, "b)", 1, 13100, 1, "kwota wyłączeń z art. 243 ust. 3 pkt 1 ufp oraz z art. 170 ust. 3 sufp przypadająca na dany rok budżetowy"},
        {"N100", 14100, "14.", 0, 0, 1, "Kwota zobowiązań związku współtworzonego przez jst przypadających do spłaty w danym roku budżetowym podlegające doliczeniu zgodnie z art. 244 ufp18"},
        {"O100", 15100, "15.", 0, 0, 3, "Planowana łączna kwota spłaty zobowiązań (lewa strona wzoru art. 243)"},
        {"O110", 15110, "a)", 1, 15100, 3, "Maksymalny dopuszczalny wskaźnik spłaty z art. 243 (prawa strona wzoru art. 243)"},
        {"P100", 16100, "16.", 0, 0, 3, "Spełnienie wskaźnika spłaty z art. 243 ufp po uwzględnieniu art. 244 ufp 21"},
        {"Q100", 17100, "17.", 0, 0, 3, "Planowana łączna kwota spłaty zobowiązań /dochody ogółem -max 15% z art. 169 sufp22"},
        {"R100", 18100, "18.", 0, 0, 3, "Zadłużenie/dochody ogółem (13 –13a):1) - max 60% z art. 170 sufp23"},
        {"S100", 19100, "19.", 0, 0, 3, "Wydatki bieżące razem (2 + 7b)"},
        {"T100", 20100, "20.", 0, 0, 3, "Wydatki ogółem (10+19)"},
        {"U100", 21100, "21.", 0, 0, 3, "Wynik budżetu (1 - 20)"},
        {"V100", 22100, "22.", 0, 0, 1, "Przychody budżetu"},
        {"W100", 23100, "23.", 0, 0, 3, "Rozchody budżetu (7a + 8)"},
        {"Z100", 24100, "24.", 0, 0, 2, "Sposób sfinansowania spłaty długu (kwota powinna być zgodna z kwotą wykazaną w poz. 7a)"},
        {"Z110", 24110, "a)", 1, 24100, 1, "nadwyżka z lat ubiegłych"},
        {"Z120", 24120, "b)", 1, 24100, 1, "wolne środki"},
        {"Z130", 24130, "c)", 1, 24100, 1, "przychody z tytułu kredytów, pożyczek, obligacji"},
        {"Z140", 24140, "d)", 1, 24100, 1, "przychody z prywatyzacji"},
        {"Z150", 24150, "e)", 1, 24100, 1, "przychody ze spłaty udzielonych pożyczek"},
};

// Each test starts from the base schema in a database of its own and runs the program's real chain
// on it. db.upgrade() reports a test failure unless the run succeeds, so tests that want a refusal
// or a failing step call UpgradeSchema or RunUpgradeChain themselves.
class WholeChain : public ::testing::Test {
protected:
    // This only updates. Without a VerDB row it changes nothing, so an upgrade or an INSERT of the
    // row has to come first.
    void setVersion(const char* v) { db.exec("UPDATE CONF SET PARSTR = :V WHERE KOD = 'VerDB'", {{"V", QString::fromLatin1(v)}}); }
    QString version() { return db.scalar("SELECT PARSTR FROM CONF WHERE KOD = 'VerDB'").toString(); }
    test::BaseSchemaDatabase db;
};

}  // namespace

TEST_F(WholeChain, ReachesTheProgramsVersionWithValidCodeAndTheSeededRows)
{
    const UpgradeResult r = db.upgrade();
    // The literal has to be changed whenever a step is added at the end of the chain, and so do
    // the lists of steps expected in the tests below.
    EXPECT_EQ(r.version, QStringLiteral("0.998"));
    EXPECT_EQ(ProgramSchemaVersion(), QStringLiteral("0.998"));
    EXPECT_TRUE(db.ui.errors.isEmpty()) << db.ui.errors.join('\n').toStdString();

    // The counts are exact, so a step that adds a table, a catalogue entry or a parameter needs
    // its number raised here; what names the count in a failure message. IS DISTINCT FROM 1 also
    // counts a NULL flag as invalid, which a plain <> 1 would pass over.
    const struct { const char* what; const char* sql; int expected; } counts[] = {
        {"tables", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL", 89},
        {"views", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL", 7},
        {"procedures", "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0", 11},
        {"generators", "SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0", 2},
        {"position, remark, task, resolution, financing kind, task flow, plan status and unit, request line and forecast indexes",
         "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('PB_ZADANIA_K_IDD', 'PB_UWAGI_IDD', 'PB_BUDZET_J_POZ_ZAD_KONTR',"
         " 'PB_BUDZET_J_UCHWALY', 'PB_ZADANIA_K_RODZAJ', 'PB_ZADANIA_TYP_PRZEPLYW', 'PB_BUDZET_J_STATUS',"
         " 'PB_BUDZET_J_ID_JB', 'PB_WNIOSEK_J_POZ_IDSPRAW', 'PB_WPF_PROG_POZ_PROG', 'PB_WPF_PROG_WART_IDD', 'PB_WPF_PROG_WSK_IDD')",
         12},
        {"mapping indexes by sender and the sender's id",
         "SELECT COUNT(*) FROM RDB$INDICES i WHERE i.RDB$RELATION_NAME STARTING WITH 'PB_MAPOWANIE' AND i.RDB$SEGMENT_COUNT = 2"
         " AND EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS g WHERE g.RDB$INDEX_NAME = i.RDB$INDEX_NAME AND g.RDB$FIELD_NAME = 'ID_ZRODLA'"
         " AND g.RDB$FIELD_POSITION = 0)"
         " AND EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS g WHERE g.RDB$INDEX_NAME = i.RDB$INDEX_NAME AND g.RDB$FIELD_NAME = 'ID_ZEWN'"
         " AND g.RDB$FIELD_POSITION = 1)",
         8},
        {"invalid procedures", "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VALID_BLR IS DISTINCT FROM 1", 0},
        {"invalid triggers", "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VALID_BLR IS DISTINCT FROM 1", 0},
        {"catalogue", "SELECT COUNT(*) FROM S_SEC_MENU", 106},
        {"parameters", "SELECT COUNT(*) FROM CONF", 13},
        {"forecast items", "SELECT COUNT(*) FROM PB_S_WPF", 44},
        {"items with a plan formula", "SELECT COUNT(*) FROM PB_S_WPF WHERE SQL IS NOT NULL", 15},
        {"items with an executed formula", "SELECT COUNT(*) FROM PB_S_WPF WHERE SQLTARVO IS NOT NULL AND SQLJST IS NOT NULL", 4},
        {"task types", "SELECT COUNT(*) FROM PB_S_TYPY_WPF", 5},
        {"accounting procedures (never in a fresh base)",
         "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('WYDRUK_RB28', 'GET_PLAN_NA_DZIEN_DRP')", 0},
        {"forecast projects (no plan project of 2011)", "SELECT COUNT(*) FROM PB_UCHWALY_N WHERE TYPSPR = 'PW'", 0},
        {"special paragraphs", "SELECT COUNT(*) FROM S_PARW WHERE PAR IN ('G01', 'G02', 'G03', 'G43')", 4},
    };
    for (const auto& c : counts) EXPECT_EQ(db.count(QString::fromLatin1(c.sql)), c.expected) << c.what;
    EXPECT_EQ(db.rows("SELECT KOD, PARNUM FROM CONF WHERE KOD IN ('WnZad', 'Blk_S', 'BlkMin', 'UchTmp') ORDER BY KOD"),
              QStringList({"BlkMin|0", "Blk_S|1", "UchTmp|1", "WnZad|0"}));

    QStringList expected;
    for (const Item& i : kItems) {
        // A130 becomes "A130|1121|-|2|1120|1|ze sprzedaży
        // majątku|0|0|1|1|0|2011-01-01|2080-12-31"; O100 alone has 1 for VERALG. The name is
        // trimmed because rows() trims what it reads, and D110 ends in a blank. Chained arg()
        // calls search the text built so far, so a name holding a percent sign followed by a digit
        // would be taken for a marker.
        expected << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|0|0|1|1|%8|2011-01-01|2080-12-31")
                        .arg(QLatin1String(i.id)).arg(i.kolej).arg(QString::fromUtf8(i.kod)).arg(i.poziom).arg(i.parent).arg(i.suma)
                        .arg(QString::fromUtf8(i.nazwa).trimmed()).arg(QLatin1String(i.id) == QLatin1String("O100") ? 1 : 0);
    }
    EXPECT_EQ(db.rows("SELECT ID, KOLEJ, KOD, POZIOM, PARENT, SUMA, NAZWA, EDYCJA, USUWANIE, DRUKOWANIE, POKAZYWANIE, VERALG,"
                      " DATA_OD, DATA_DO FROM PB_S_WPF ORDER BY KOLEJ"),
              expected);
    // The one formula known word for word.
    EXPECT_EQ(db.scalar("SELECT SQL FROM PB_S_WPF WHERE ID = 'B150'").toString(),
              QStringLiteral("Select COALESCE(SUM(Wartosc),0) as Wartosc from PB_GRPAR_WPF where ROK = #rok# and ID_GRPAR in"
                             " (Select ID_GRPAR from PB_S_GRUPY_PAR_X where KOD_GRPAR='B000') "));
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'PB_S_WPF_KOLEJ_UNIQUE' AND RDB$UNIQUE_FLAG = 1"), 1);

    // A second run changes nothing and says nothing.
    const QStringList before = snapshot(db);
    // The first run has filled the recorder; it is emptied so that the checks below see the second
    // run only.
    db.ui = {};
    const UpgradeResult again = db.upgrade();
    EXPECT_TRUE(again.ran.isEmpty());
    EXPECT_TRUE(db.ui.warnings.isEmpty() && db.ui.errors.isEmpty() && db.ui.logs.isEmpty()) << db.ui.logs.join('\n').toStdString();
    EXPECT_EQ(snapshot(db), before);

    // Set back to 0.88, the program's upgrade refuses: the schema holds the work of 0.998.
    setVersion("0.88");
    // Taken after the version was set back, since that already differs from before: the refusal
    // must leave even VerDB at 0.88.
    const QStringList setBack = snapshot(db);
    db.ui = {};
    // Called directly because db.upgrade() would report the refusal as a test failure.
    const UpgradeResult refused = UpgradeSchema(db.conn(), db.ui);
    EXPECT_EQ(refused.status, UpgradeResult::Status::LowerVersion);
    EXPECT_EQ(refused.errorText, LowerVersionText(QStringLiteral("0.88"), QStringLiteral("0.998")));
    EXPECT_TRUE(refused.ran.isEmpty());
    EXPECT_EQ(snapshot(db), setBack);
    // The chain itself from 0.88: the warning, then 0.89 onwards once more, without doubling anything.
    const UpgradeResult back = RunUpgradeChain(db.conn(), db.ui, UpgradeChain());
    EXPECT_EQ(db.ui.warnings, QStringList{UpgradeWarningText()});
    EXPECT_EQ(back.ran, QStringList({"0.89", "0.90", "0.91", "0.92", "0.93", "0.94", "0.95", "0.96", "0.97", "0.971", "0.98", "0.983", "0.987", "0.993", "0.994", "0.995", "0.996", "0.997", "0.998"}));
    EXPECT_EQ(version(), QStringLiteral("0.998"));
    // Equal to the first snapshot, generator included: the steps from 0.89 on must be repeatable
    // on a schema that already has their work, and a new step has to keep to that.
    EXPECT_EQ(snapshot(db), before);

    // The steps after 0.90 retype columns across tables: everybody must sign out for them too.
    setVersion("0.90");
    db.ui = {};
    const UpgradeResult late = RunUpgradeChain(db.conn(), db.ui, UpgradeChain());
    EXPECT_EQ(db.ui.warnings, QStringList{UpgradeWarningText()});
    EXPECT_EQ(late.ran, QStringList({"0.91", "0.92", "0.93", "0.94", "0.95", "0.96", "0.97", "0.971", "0.98", "0.983", "0.987", "0.993", "0.994", "0.995", "0.996", "0.997", "0.998"}));
    EXPECT_EQ(snapshot(db), before);
}

TEST_F(WholeChain, AFailureAt086LeavesTheVersionAt085AndTheNextRunCompletes)
{
    // Stops two steps short, so that the altered chain runs 0.85 normally and meets the failure in
    // 0.86.
    db.upgrade("0.84");
    std::vector<UpgradeStep> chain = UpgradeChain();
    for (UpgradeStep& step : chain) {
        if (step.number != QStringLiteral("0.86")) continue;
        // The body is copied before step.body is replaced, and the new function keeps that copy.
        // Calling step.body from inside it would call the new function again without end.
        const auto body = step.body;
        step.body = [body](UpgradeContext& c) {
            // The real work runs first and the failure comes after it, so the next run has to
            // manage a 0.86 that was already carried out once and then failed.
            body(c);
            c.strict("INSERT INTO NO_SUCH_TABLE VALUES (1)");
        };
    }
    const UpgradeResult cut = RunUpgradeChain(db.conn(), db.ui, chain);
    EXPECT_EQ(cut.status, UpgradeResult::Status::StepFailed);
    EXPECT_EQ(cut.failedStep, QStringLiteral("0.86"));
    EXPECT_EQ(cut.ran, QStringList{"0.85"});
    EXPECT_EQ(version(), QStringLiteral("0.85"));

    db.ui = {};
    // The unaltered chain goes on from the recorded 0.85, so 0.86 is tried again before the steps
    // after it.
    const UpgradeResult next = db.upgrade();
    EXPECT_EQ(next.ran.first(), QStringLiteral("0.86"));
    EXPECT_EQ(version(), ProgramSchemaVersion());
    UpgradeContext probe(db.conn(), db.ui);
    EXPECT_TRUE(probe.columnExists("PB_S_JB", "KOD_BESTIA"));
}

TEST_F(WholeChain, TheStepsAfter090GrantTheMissingRightsWidenFloatsAndMakeThePrintTablePerConnection)
{
    db.upgrade("0.90");
    // What an older database may hold: a single-precision amount and a work table left by a print.
    db.ddl("CREATE TABLE OLD_AMOUNTS (ID INTEGER, KWOTA FLOAT)");
    // 1234.5 can be held exactly in single precision, so the widened column must give back the
    // very same text, with no stray digits.
    db.exec("INSERT INTO OLD_AMOUNTS VALUES (1, 1234.5)");
    // An ordinary table with a row in it. The upgrade has to put a temporary table in its place,
    // and the row (1, 1) must not turn up among the rows checked further down.
    db.ddl("CREATE TABLE TEMP_PAR_IN_GRP (ID_GRP INTEGER, ID_SUB INTEGER)");
    db.exec("INSERT INTO TEMP_PAR_IN_GRP VALUES (1, 1)");
    // A user who follows a profile and holds no bits of his own.
    const QVariant profile = db.scalar("SELECT MIN(ID) FROM USER_ WHERE ISACTIVE = -10");
    // ID goes in as 0 and the id used from here on is the one RETURNING gives. GRUPA ties the
    // account to the profile, from which its rights have to come.
    const QVariant member = db.insert("INSERT INTO USER_ (ID, USERID, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT, FAIL_MAX,"
                                      " FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE, GRUPA) VALUES (0, 'CZLONEK', 0, 1,"
                                      " CURRENT_DATE, CURRENT_DATE, 0, 0, CURRENT_DATE, 1, 0, CURRENT_DATE, 0, CURRENT_DATE, :G)"
                                      " RETURNING ID",
                                      {{"G", profile}});
    db.exec("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R, RIGHTS_W) VALUES (1, :U, 0, 0, 0, 0, :E, :E)",
            {{"U", member}, {"E", QByteArray(20, char(0x80))}});

    const UpgradeResult r = db.upgrade();
    EXPECT_EQ(r.ran, QStringList({"0.91", "0.92", "0.93", "0.94", "0.95", "0.96", "0.97", "0.971", "0.98", "0.983", "0.987", "0.993", "0.994", "0.995", "0.996", "0.997", "0.998"}));

    // Every code that windows check is in the catalogue now and still granted to everybody.
    TRights rights(db.conn());
    // The same codes are written out in the query below, whose count is compared with the size of
    // this list: a code added here has to be added there too.
    const QStringList codes = {"P_BW", "P_WnWPI", "P_LimWPF", "P_UchWPF", "P_ProzyWPF", "P_SlwWPF", "R_PWk", "A_StanD", "A_HistP",
                               "S_KlUE", "P_HO_U", "P_HJkb"};
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM S_SEC_MENU WHERE TRIM(KOD_POZ) IN ('P_BW', 'P_WnWPI', 'P_LimWPF', 'P_UchWPF', 'P_ProzyWPF',"
                       " 'P_SlwWPF', 'R_PWk', 'A_StanD', 'A_HistP', 'S_KlUE', 'P_HO_U', 'P_HJkb')"),
              codes.size());
    // These are the accounts, the member added above among them; profiles have ISACTIVE -10 and
    // are left out.
    const QStringList holders = db.rows("SELECT ID FROM USER_ WHERE ISACTIVE IN (-1, 1)");
    // Without this the loops below would pass with no account to check.
    ASSERT_FALSE(holders.isEmpty());
    for (const QString& user : holders)
        for (const QString& code : codes) EXPECT_EQ(rights.GetRightLevel(code, user.toInt()), rlYes) << code.toStdString() << " " << user.toStdString();

    // In Firebird's catalog field type 27 is DOUBLE PRECISION and 10 is FLOAT, which the count
    // below looks for in the user tables.
    EXPECT_EQ(db.rows("SELECT f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                      " WHERE rf.RDB$RELATION_NAME = 'OLD_AMOUNTS' AND rf.RDB$FIELD_NAME = 'KWOTA'"),
              QStringList{"27"});
    EXPECT_EQ(db.rows("SELECT KWOTA FROM OLD_AMOUNTS"), QStringList{"1234.5"});
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                       " JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME"
                       " WHERE f.RDB$FIELD_TYPE = 10 AND COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0"),
              0);

    // The print's work table keeps each connection's rows to itself until it disconnects.
    EXPECT_EQ(db.count("SELECT RDB$RELATION_TYPE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TEMP_PAR_IN_GRP'"), 4);  // rows kept over commits
    // Builds a chain of three groups, root, parent and group, each pointing to the id returned for
    // the one above. The root has RODZAJ 0, the two below it 1.
    const QVariant root = db.insert("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, KOD_GRPAR, RODZAJ, PARENT, WPF) VALUES (0, 'R', 0, 0, 'N') RETURNING ID_GRPAR");
    const QVariant parent = db.insert("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, KOD_GRPAR, RODZAJ, PARENT, WPF) VALUES (0, 'P', 1, :R, 'N') RETURNING ID_GRPAR",
                                      {{"R", root}});
    const QVariant group = db.insert("INSERT INTO PB_S_GRUPY_PAR_X (ID_GRPAR, KOD_GRPAR, RODZAJ, PARENT, WPF) VALUES (0, 'G', 1, :P, 'N') RETURNING ID_GRPAR",
                                     {{"P", parent}});
    db.exec("INSERT INTO PB_GRUPY_PAR (PAR, ID_GRPAR, HIST) VALUES ('300', :G, 0)", {{"G", group}});
    // DISTINCT gives one path per group however many paragraphs it has. Only the lowest group has
    // a paragraph, so the rows are that group under itself and under its parent; the root is not
    // among them.
    db.exec("INSERT INTO TEMP_PAR_IN_GRP (ID_GRP, ID_SUB) SELECT p.ID_GRPAR, g.ID_GRPAR FROM (SELECT DISTINCT ID_GRPAR FROM PB_GRUPY_PAR"
            " WHERE ID_GRPAR IN (SELECT ID_GRPAR FROM PB_S_GRUPY_PAR_X WHERE RODZAJ = 1)) g, TEMP_GRP_PATH(g.ID_GRPAR) p");
    // A single arg() fills both %1 markers. The ids are sorted as text, as rows() does when asked
    // to sort, because by text "10" comes before "9" and the order by number would not match.
    QStringList paths = {QStringLiteral("%1|%1").arg(group.toString()), QStringLiteral("%1|%2").arg(parent.toString(), group.toString())};
    paths.sort();
    EXPECT_EQ(db.rows("SELECT ID_GRP, ID_SUB FROM TEMP_PAR_IN_GRP", {}, true), paths);
    // The rows outlived the commit made by exec(); ending the connection is what removes them.
    db.conn().reconnect();
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM TEMP_PAR_IN_GRP"), 0);

    UpgradeContext probe(db.conn(), db.ui);
    EXPECT_GE(probe.columnLength("USER_", "PAS"), 128);
    EXPECT_GE(probe.columnLength("USER_", "PREV_PASS"), 128);
}

// A profile that writes through no catalogue entry (the seeded "Radny") gets no write bit from the
// defaults of the entries added after it was seeded, but the yes/no rights that only open a window;
// every other profile and every account get the defaults. A database upgraded before that rule, its
// read-only profile holding those bits, loses them at 0.998, while a profile that writes keeps them;
// then the exchange commands that had no right get one: granted to accounts and writing profiles.
TEST_F(WholeChain, AReadOnlyProfileStaysReadOnlyAndTheRepairTakesWhatTheDefaultsGaveIt)
{
    // One step short of the end, so that the profiles can be put into their older state before
    // 0.998 runs.
    db.upgrade("0.997");
    // Write bits of a profile, looked up by its name; ISACTIVE -10 keeps an account of the same
    // name out.
    const auto writeOf = [this](const char* profile) {
        return db.scalar("SELECT s.RIGHTS_W FROM S_SEC_R s JOIN USER_ u ON u.ID = s.USERID WHERE u.ISACTIVE = -10 AND u.USERID = :L"
                         " AND s.TYP = 0 AND s.HIST = 0",
                         {{"L", QString::fromUtf8(profile)}})
            .toByteArray();
    };
    // The subquery has to find exactly one profile: for several Firebird raises an error, and for
    // none nothing is updated.
    const auto setWrite = [this](const char* profile, const QByteArray& w) {
        db.exec("UPDATE S_SEC_R SET RIGHTS_W = :W WHERE TYP = 0 AND HIST = 0 AND USERID = (SELECT ID FROM USER_ WHERE ISACTIVE = -10"
                " AND USERID = :L)",
                {{"W", w}, {"L", QString::fromUtf8(profile)}});
    };
    // Entries 53 to 100 less the four exchange bits copied from older ones: given by defaults.
    const auto defaulted = [](int entry) { return entry > kEntriesAtProfileSeed && entry <= 100 && (entry < 70 || entry > 73); };
    const QByteArray radny = writeOf("Radny"), kierownik = writeOf("Kierownik");
    // Catalogue entries are counted from 1, so the loop ends at the size itself.
    for (int i = 1; i <= int(RightsCatalogue().size()); ++i) {
        const SecMenuEntry& e = CatalogueEntry(i);
        // The one kind of write bit Radny may hold: an entry added after the profiles were seeded,
        // granted by default, whose bit does not allow writing. For each other entry of the
        // catalogue the check demands a cleared bit.
        const bool opening = defaulted(i) && e.defaultWrite == 1 && !WriteBitWrites(e);
        EXPECT_EQ(TestRightsBit(radny, e.bitPoz), opening) << e.kodPoz;
        // Only the entries filled by defaults are checked here; what else Kierownik may write does
        // not follow from them.
        if (defaulted(i)) EXPECT_EQ(TestRightsBit(kierownik, e.bitPoz), e.defaultWrite == 1) << e.kodPoz;
    }

    // As a database upgraded before: both profiles hold every default write bit of those entries.
    QByteArray oldRadny = radny, oldKierownik = kierownik;
    // Radny gains the default bits that really write. Kierownik has just been shown to hold his,
    // so for him this changes nothing, and the same loop serves both profiles.
    for (int i = 1; i <= int(RightsCatalogue().size()); ++i)
        if (defaulted(i)) {
            SetRightsBit(oldRadny, CatalogueEntry(i).bitPoz, CatalogueEntry(i).defaultWrite == 1);
            SetRightsBit(oldKierownik, CatalogueEntry(i).bitPoz, CatalogueEntry(i).defaultWrite == 1);
        }
    setWrite("Radny", oldRadny);
    setWrite("Kierownik", oldKierownik);
    const QVariant radnyId = db.scalar("SELECT ID FROM USER_ WHERE ISACTIVE = -10 AND USERID = 'Radny'");
    // The account follows Radny through GRUPA, so the levels read below show how the profile's
    // bits reach a user.
    const QVariant member = db.insert("INSERT INTO USER_ (ID, USERID, PTYPE, PASS_HASH, LAST_PASS_CH, NEXT_PASS_CH, FAIL_CNT, FAIL_MAX,"
                                      " FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE, GRUPA) VALUES (0, 'RADNY1', 0, 1,"
                                      " CURRENT_DATE, CURRENT_DATE, 0, 0, CURRENT_DATE, 1, 0, CURRENT_DATE, 0, CURRENT_DATE, :G)"
                                      " RETURNING ID",
                                      {{"G", radnyId}});
    db.exec("INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTOPERMOD, TYP, ID_POZ, RIGHTS_R, RIGHTS_W) VALUES (1, :U, 0, 0, 0, 0, :E, :E)",
            {{"U", member}, {"E", QByteArray(20, char(0x80))}});
    // Read before the upgrade, as proof that the bits put in above do give the member a right;
    // otherwise the checks after the upgrade would show nothing. After it a new TRights is made.
    TRights before(db.conn());
    EXPECT_EQ(before.GetRightLevel("R_PWn", member.toInt()), rlYes);  // the fault: the councillor initiated expected execution

    const UpgradeResult r = db.upgrade();
    EXPECT_EQ(r.ran, QStringList{"0.998"});
    // Byte for byte the value read at the start: 0.998 has to take away the bits added above and
    // must leave the window-opening ones.
    EXPECT_EQ(writeOf("Radny"), radny);
    QByteArray kierownikAfter = oldKierownik;  // and the exchange commands' rights
    // Entries 101 to 106 are the exchange commands' new rights. Kierownik must end with his old
    // bits plus these six and no other change.
    for (int i = 101; i <= 106; ++i) SetRightsBit(kierownikAfter, CatalogueEntry(i).bitPoz, true);
    EXPECT_EQ(writeOf("Kierownik"), kierownikAfter);
    TRights rights(db.conn());
    // Writing rights, the new exchange commands among them: for the member each may be absent or
    // read-only, but nothing higher.
    for (const char* code : {"R_PWn", "R_PWz", "R_PW", "P_W", "P_Wn", "I_JB_RW", "P_LimWPF", "P_ProzyWPF", "K_ImpH", "K_ExpH", "K_ImpWPF",
                             "K_ExpWPF", "K_ImpWnWPF", "K_ExpWnWPF"}) {
        const TRightLevel level = rights.GetRightLevel(QLatin1String(code), member.toInt());
        EXPECT_TRUE(level == rlNone || level == rlRead) << code << " " << int(level);
    }
    // These only open a window, so the repair must leave them granted to the read-only profile.
    for (const char* code : {"A_StanD", "A_HistP", "R_PWk", "P_BW"}) EXPECT_EQ(rights.GetRightLevel(QLatin1String(code), member.toInt()), rlYes) << code;
    // The read bit "Pokazuj tylko jednostki do zapisu" keeps does not narrow his unit lists to the
    // units he writes (none): he lists the units he reads.
    EXPECT_NE(UnitListScopeOf(rights.GetRightLevel(kAllUnitsRight, member.toInt()), rights.GetRightLevel(kWritableUnitsOnlyRight, member.toInt())),
              TUnitListScope::Writable);
    // Accounts that follow no profile must have been given the exchange rights themselves. The
    // member has a GRUPA and is therefore not in this list.
    const QStringList accounts = db.rows("SELECT ID FROM USER_ WHERE ISACTIVE IN (-1, 1) AND GRUPA IS NULL");
    ASSERT_FALSE(accounts.isEmpty());
    for (const QString& account : accounts)
        for (const char* code : {"K_ImpH", "K_ExpH", "K_ImpWPF", "K_ExpWPF", "K_ImpWnWPF", "K_ExpWnWPF"})
            EXPECT_EQ(rights.GetRightLevel(QLatin1String(code), account.toInt()), rlYes) << code << " " << account.toStdString();
}

TEST_F(WholeChain, Step085MovesThe2011CostsToAForecastProjectAndStep088LeavesADoubledOrderWithoutItsIndex)
{
    db.upgrade("0.84");
    // Adds a resolution for a budget year and type and returns its id. Its status 1 and date
    // 2010-11-15 are looked for again on the forecast project that 0.85 makes.
    const auto res = [this](const char* rokb, const char* typ) {
        return db.insert("INSERT INTO PB_UCHWALY_N (ID_UCHWALY, ROKB, STATUS, TYPSPR, DATA_U, PODTYP) VALUES (0, :R, 1, :T, DATE '2010-11-15', 8)"
                         " RETURNING ID_UCHWALY",
                         {{"R", rokb}, {"T", typ}});
    };
    const QVariant project = res("2011", "PB");
    const QVariant other = res("2012", "PB");
    // Adds one cost row of 2011. An idd of 0 means that it belongs to no plan position, and that
    // together with the resolution's year decides whether 0.85 moves it.
    const auto cost = [this](int task, int idd, const QVariant& res) {
        db.exec("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ROKB, ID_ZF, IDD, ID_UCHWALY, KWOTA) VALUES (:Z, '2011', '2011', 1, :I, :U, 10)",
                {{"Z", task}, {"I", idd}, {"U", res}});
    };
    cost(1, 0, project);   // outside plan positions: moves
    cost(2, 0, project);
    cost(3, 77, project);  // in a plan position: stays
    cost(4, 0, other);     // another year: stays
    db.upgrade("0.85");
    const QStringList forecast = db.rows("SELECT ID_UCHWALY, STATUS, DATA_U, DATA_UOD, KOLEJ_U FROM PB_UCHWALY_N WHERE TYPSPR = 'PW'");
    // Exactly one project, although two costs move: they have to share it.
    ASSERT_EQ(forecast.size(), 1);
    const QString pw = forecast.first().section('|', 0, 0);
    // section('|', 1) is everything after the id: status 1 and date 2010-11-15 as on the source
    // project, then the start date 2011-01-01 and the order number 100.
    EXPECT_EQ(forecast.first().section('|', 1), QStringLiteral("1|2010-11-15|2011-01-01|100"));
    // Tasks 1 and 2 now point to the new project. Task 3 keeps the 2011 project because of its
    // plan position, and task 4 keeps the one of 2012.
    EXPECT_EQ(db.rows("SELECT ID_ZADANIA, ID_UCHWALY FROM PB_ZADANIA_K ORDER BY ID_ZADANIA"),
              QStringList({"1|" + pw, "2|" + pw, "3|" + project.toString(), "4|" + other.toString()}));
    EXPECT_EQ(db.rows("SELECT ID, PARENT, KOD, POZIOM FROM PB_S_WPF WHERE ID = 'A130'"), QStringList{"A130|1120|-|2"});

    // A user's item on the order number of a built-in one: no unique index, the step still counts.
    db.exec("INSERT INTO PB_S_WPF (ID, KOLEJ, NAZWA, POZIOM, PARENT, SUMA, EDYCJA, USUWANIE) VALUES ('X100', 1100, 'Dodana', 0, 0, 1, 1, 1)");
    // Emptied so that the one log entry about the index can only come from the steps up to 0.88.
    db.ui = {};
    db.upgrade("0.88");
    EXPECT_EQ(version(), QStringLiteral("0.88"));
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'PB_S_WPF_KOLEJ_UNIQUE'"), 0);
    EXPECT_EQ(db.ui.logs.filter("PB_S_WPF_KOLEJ_UNIQUE").size(), 1);
    // The built-in items are closed to editing and deleting, while the user's X100 keeps both
    // flags and, with them, the order number it shares with A100.
    EXPECT_EQ(db.rows("SELECT ID, EDYCJA, USUWANIE FROM PB_S_WPF WHERE ID IN ('X100', 'A100', 'F100') ORDER BY ID"),
              QStringList({"A100|0|0", "F100|0|0", "X100|1|1"}));
}

// An empty version row on a database that holds nothing of the chain yet starts the chain from
// its beginning; on one the chain has worked on, nothing runs and the refusal says why.
// A version below the work the schema shows is refused before anything runs; the step after the
// version may have done part of its work when its run was cut off, and runs again.
TEST_F(WholeChain, AVersionBelowTheWorkTheSchemaShowsIsRefused)
{
    struct Case {
        const char* upTo;     // the schema's work
        const char* version;  // then written into VerDB
        bool refused;
    };
    // The version may be one step behind the work shown, but not further. With work up to 0.36, a
    // version of 0.35 leaves just 0.36 to run again, while 0.34 would also repeat 0.35, which had
    // finished, and is refused.
    const Case cases[] = {
        {"0.31", "0.1", true},    // memberships cleared and profiles made again otherwise
        {"0.31", "0.25", true},
        {"0.31", "0.30", false},  // 0.31 cut off after its tables: it runs again
        {"0.36", "0.35", false},
        {"0.36", "0.34", true},
        {"0.42", "0.41", false},
    };
    for (const Case& c : cases) {
        // Each case needs its own base schema, since an upgrade cannot be taken back; the
        // fixture's db is not used here.
        test::BaseSchemaDatabase fresh;
        core::UpgradeOptions o;
        o.until = QLatin1String(c.upTo);
        ASSERT_TRUE(UpgradeSchema(fresh.conn(), fresh.ui, o).ok()) << c.upTo;
        UpgradeContext ctx(fresh.conn(), fresh.ui);
        EXPECT_EQ(HighestStepShown(ctx), QLatin1String(c.upTo));
        // Ends the transaction in which the catalog was read before the version is changed.
        fresh.conn().commit();
        fresh.exec("UPDATE CONF SET PARSTR = :V WHERE KOD = 'VerDB'", {{"V", QLatin1String(c.version)}});
        // The shape, the settings and the accounts with their profiles.
        const auto state = [&fresh] {
            QStringList out = fresh.rows("SELECT RDB$RELATION_NAME, RDB$FIELD_NAME FROM RDB$RELATION_FIELDS"
                                         " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2");
            out << fresh.rows("SELECT * FROM CONF ORDER BY 1, 2") << fresh.rows("SELECT * FROM USER_ ORDER BY 1");
            return out;
        };
        // Taken after the version was written, so for a refused case it must be matched in full,
        // the set-back version included.
        const QStringList before = state();
        fresh.ui = {};
        // Same limit as in the first run: an accepted case has to end at upTo again and not at the
        // end of the chain.
        const UpgradeResult r = UpgradeSchema(fresh.conn(), fresh.ui, o);
        if (c.refused) {
            EXPECT_EQ(r.status, UpgradeResult::Status::LowerVersion) << c.upTo << " " << c.version;
            EXPECT_EQ(r.errorText, LowerVersionText(QLatin1String(c.version), QLatin1String(c.upTo)));
            EXPECT_TRUE(r.ran.isEmpty());
            EXPECT_EQ(state(), before) << c.upTo << " " << c.version;
        } else {
            EXPECT_TRUE(r.ok()) << c.upTo << " " << c.version << ": " << r.errorText.toStdString();
            EXPECT_EQ(r.version, QLatin1String(c.upTo));
        }
        fresh.conn().rollback();
    }
}

// Run step by step, the schema shows each step whose object is looked for from that step on, and
// never earlier.
TEST_F(WholeChain, TheWorkShownFollowsTheStepsRun)
{
    QString lastShown;
    QStringList seen;
    {
        // The base schema must show no step at all, otherwise a new database would be refused as
        // already worked on. The context lives only in this block; each look in the loop makes its
        // own.
        UpgradeContext ctx(db.conn(), db.ui);
        EXPECT_EQ(HighestStepShown(ctx), QString());
        db.conn().commit();
    }
    for (const UpgradeStep& step : UpgradeChain()) {
        if (step.number.isEmpty()) continue;
        // The database already stands at the step before, so each call runs just one numbered step
        // further.
        db.upgrade(step.number);
        UpgradeContext ctx(db.conn(), db.ui);
        const QString shown = HighestStepShown(ctx);
        db.conn().commit();
        // A step that leaves nothing to look for keeps the answer as it was. When the answer does
        // change, it must name the step that has just run: a later number would mean that a step's
        // object was there too early.
        if (shown != lastShown) {
            EXPECT_EQ(shown, step.number) << "after " << step.number.toStdString();
            seen << shown;
            lastShown = shown;
        }
    }
    // The number of steps with an object to look for; it has to be raised when such a step is
    // added. The last step of the chain must be one of them, as the next check demands.
    EXPECT_EQ(seen.size(), 31) << seen.join(' ').toStdString();
    EXPECT_EQ(lastShown, ProgramSchemaVersion());
}

// The type limits take the unit into their key: two units can limit one type for one resolution
// and year. Rows already there stay, and a second run leaves the key as it is.
TEST_F(WholeChain, TheTypeLimitsKeyTakesTheUnit)
{
    // Stops while the old key, without the unit, is still in place.
    db.upgrade("0.96");
    // Reads the key's columns in key order. The constraint name is part of the condition, so a key
    // made again under another name gives an empty list and fails the comparison.
    const auto key = [this] {
        return db.rows("SELECT TRIM(sg.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS rc JOIN RDB$INDEX_SEGMENTS sg"
                       " ON sg.RDB$INDEX_NAME = rc.RDB$INDEX_NAME WHERE rc.RDB$RELATION_NAME = 'PB_LIMITY_WPF_TYP'"
                       " AND rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND TRIM(rc.RDB$CONSTRAINT_NAME) = 'PB_LIMITY_WPF_TYP_PRIMARY'"
                       " ORDER BY sg.RDB$FIELD_POSITION");
    };
    EXPECT_EQ(key(), QStringList({"ID_TYP", "ID_UCHWALY", "ROK"}));
    // Two rows of the same type, unit and resolution that differ in the year, one with a negative
    // fraction, to be found unchanged after the key is made again.
    db.exec("INSERT INTO PB_LIMITY_WPF_TYP (ID_TYP, ID_JB, ID_UCHWALY, ROK, KWOTA) VALUES (1, 10, 5, '2012', 100)");
    db.exec("INSERT INTO PB_LIMITY_WPF_TYP (ID_TYP, ID_JB, ID_UCHWALY, ROK, KWOTA) VALUES (1, 10, 5, '2013', -40.5)");
    // Unit 11 instead of 10, but the same type 1, resolution 5 and year 2012: under the old key
    // this is a duplicate.
    EXPECT_THROW(db.exec("INSERT INTO PB_LIMITY_WPF_TYP (ID_TYP, ID_JB, ID_UCHWALY, ROK, KWOTA) VALUES (1, 11, 5, '2012', 7)"),
                 db::DbError);
    // The failed insert throws before exec() reaches its commit, so the transaction has to be
    // closed here before the upgrade begins.
    db.conn().rollback();

    db.upgrade();
    EXPECT_EQ(key(), QStringList({"ID_TYP", "ID_JB", "ID_UCHWALY", "ROK"}));
    EXPECT_EQ(db.rows("SELECT ID_TYP, ID_JB, ID_UCHWALY, ROK, KWOTA FROM PB_LIMITY_WPF_TYP ORDER BY ROK"),
              QStringList({"1|10|5|2012|100", "1|10|5|2013|-40.5"}));
    // The row refused before is now accepted because the unit differs. The one after it repeats
    // all four key columns with another amount and must still be refused.
    db.exec("INSERT INTO PB_LIMITY_WPF_TYP (ID_TYP, ID_JB, ID_UCHWALY, ROK, KWOTA) VALUES (1, 11, 5, '2012', 7)");
    EXPECT_THROW(db.exec("INSERT INTO PB_LIMITY_WPF_TYP (ID_TYP, ID_JB, ID_UCHWALY, ROK, KWOTA) VALUES (1, 11, 5, '2012', 8)"),
                 db::DbError);
    db.conn().rollback();

    // The step once more: nothing to change (the later steps' indexes and formulas are made again).
    const QStringList before = snapshot(db);
    // UpgradeSchema accepts 0.987 only if the schema shows no work beyond 0.993, the step after
    // it. So the work of later steps is taken out by hand, down to the version set below; the run
    // must then put each piece back as it was.
    db.ddl("DROP INDEX PB_WNIOSEK_J_POZ_IDSPRAW");
    db.ddl("DROP TABLE PB_BUDZET_J_WN_POZ");
    // Gives the two indexes back a single column each; arg() fills both markers, so for IDD the
    // index PB_ZADANIA_K_IDD is made on (IDD).
    for (const char* ix : {"IDD", "RODZAJ"}) {
        db.ddl(QStringLiteral("DROP INDEX PB_ZADANIA_K_%1").arg(QLatin1String(ix)));
        db.ddl(QStringLiteral("CREATE INDEX PB_ZADANIA_K_%1 ON PB_ZADANIA_K (%1)").arg(QLatin1String(ix)));
    }
    // Puts each formula's earlier text back, but only where the later text stands. The column name
    // cannot be a parameter and is therefore written into the statement.
    for (const WpfFormulaRewrite& f : WpfPlanFormulaTaskJoinRewrites())
        db.exec(QStringLiteral("UPDATE PB_S_WPF SET %1 = :T WHERE ID = :I AND %1 = :N").arg(QLatin1String(f.column)),
                {{"T", f.was}, {"I", f.id}, {"N", f.now}});
    // The catalogue is part of the snapshot, so the steps have to insert these rows again with the
    // same contents.
    db.exec("DELETE FROM S_SEC_MENU WHERE ID_MENU IN (13500, 13600, 13700, 13800, 13900, 13950)");
    setVersion("0.987");
    const UpgradeResult again = db.upgrade();
    EXPECT_EQ(again.ran, QStringList({"0.993", "0.994", "0.995", "0.996", "0.997", "0.998"}));
    EXPECT_EQ(key(), QStringList({"ID_TYP", "ID_JB", "ID_UCHWALY", "ROK"}));
    // Equal again, version included, so what was taken out is back and the steps that found their
    // work in place added nothing.
    EXPECT_EQ(snapshot(db), before);
    // The two rows from before the upgrade and the one of unit 11; the refused duplicates left
    // nothing.
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM PB_LIMITY_WPF_TYP"), 3);
}

TEST_F(WholeChain, AnEmptyVersionStartsTheChainOnlyOnTheBaseSchema)
{
    // The row is there but its version is empty, which is not the same as having no row at all.
    db.exec("INSERT INTO CONF (KOD, IDPAR, OPIS, PARSTR) VALUES ('VerDB', 0, 'Wersja bazy Tarvo', '')");
    const UpgradeResult r = db.upgrade();
    // On the base schema an empty version counts as 0.1. The row is filled in place: the count
    // below finds one VerDB row, not a second beside it.
    EXPECT_EQ(r.startVersion, QStringLiteral("0.1"));
    EXPECT_EQ(version(), ProgramSchemaVersion());
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM CONF WHERE KOD = 'VerDB'"), 1);

    // The same empty version, now on a schema that holds the chain's work: taking it for 0.1 would
    // run the whole chain over that work again.
    setVersion("");
    db.ui = {};
    const UpgradeResult again = UpgradeSchema(db.conn(), db.ui);
    EXPECT_EQ(again.status, UpgradeResult::Status::UnknownVersion);
    EXPECT_EQ(again.errorText, UnknownVersionText(QString()));
    EXPECT_TRUE(again.ran.isEmpty());
    // The refusal must not write a version either, so the next start meets the same empty value
    // and refuses again.
    EXPECT_EQ(version(), QString());
}
