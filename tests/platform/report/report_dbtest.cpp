// A report over query datasets of a real embedded database: a detail re-read by its master's
// parameter, a detail linked by key fields in the template, money columns and dates.
#include "ReportFixtures.h"
#include "support/ScratchDatabase.h"

#include "platform/data/QueryDataSet.h"

using namespace tarvo;
using namespace tarvo::report;
using tarvo::data::QueryDataSet;
using tarvo::test::ScratchDatabase;

TEST(ReportOverQueries, MasterDetailFromTheDatabase)
{
    ScratchDatabase db;
    db.ddl("CREATE TABLE JB (ID_JB INTEGER NOT NULL PRIMARY KEY, KOD VARCHAR(10), NAZWA VARCHAR(60))");
    db.ddl("CREATE TABLE ZAD (ID_ZAD INTEGER NOT NULL PRIMARY KEY, ID_JB INTEGER, NAZWA VARCHAR(60), DATA_OD DATE)");
    db.ddl("CREATE TABLE POZ (ID_ZAD INTEGER, PAR VARCHAR(4), WARTOSC NUMERIC(15,2))");
    auto& c = db.conn();
    c.execute("INSERT INTO JB VALUES (1, 'SP1', 'Szkoła Podstawowa nr 1')");
    c.execute("INSERT INTO JB VALUES (2, 'UG', 'Urząd Gminy')");
    c.execute("INSERT INTO ZAD VALUES (10, 2, 'Drogi gminne', '2011-03-05')");
    c.execute("INSERT INTO ZAD VALUES (11, 1, 'Remont sali', '2011-01-01')");
    c.execute("INSERT INTO ZAD VALUES (12, 2, 'Oświetlenie', NULL)");
    // The positions go in with PAR out of order, so the printed order (4300 before 6050) has to
    // come from the query's ORDER BY. Parsing with 2 gives the amounts the column's two decimals:
    // 700 becomes 700.00.
    for (const auto& [zad, par, kw] : std::vector<std::tuple<int, const char*, const char*>>{
             {10, "6050", "50000.10"}, {11, "4270", "1234.56"}, {10, "4300", "700"}, {12, "4260", "8000"}})
        c.execute("INSERT INTO POZ VALUES (:Z, :P, :K)",
                  {{"Z", zad}, {"P", par}, {"K", QVariant::fromValue(*Decimal::parse(QString::fromLatin1(kw), 2))}});
    c.commit();

    QueryDataSet jb(c, "SELECT ID_JB, KOD, NAZWA FROM JB ORDER BY KOD");
    QueryDataSet zad(c, "SELECT ID_ZAD, NAZWA, DATA_OD FROM ZAD WHERE ID_JB = :ID_JB ORDER BY ID_ZAD");
    // The parameter :ID_JB takes its value from jb's current row, so zad is read again as jb
    // moves. jb is declared first because zad is linked to it by address.
    zad.SetMasterSource(&jb, "ID_JB", "ID_JB");
    // No condition here: this query reads all positions, and the template's masterfields and
    // detailfields pick those of each task.
    QueryDataSet poz(c, "SELECT ID_ZAD, PAR, WARTOSC FROM POZ ORDER BY PAR");
    // The master is opened first, so that zad finds a current row to take its parameter from.
    jb.Open();
    zad.Open();
    poz.Open();

    Report r;
    r.LoadFromText(QStringLiteral(R"(<report>
      <data dataset="frJB"><row height="6"><text width="100" height="5">[frJB.KOD] [frJB.NAZWA]</text>
          <text left="110" width="40" height="5" align="right">[SUM(frPoz.WARTOSC)]</text></row>
        <data dataset="frZad"><row height="6"><text left="5" width="100" height="5">[frZad.NAZWA] od [frZad.DATA_OD]</text>
            <text left="110" width="40" height="5" align="right">[SUM(frPoz.WARTOSC)]</text></row>
          <data dataset="frPoz" masterfields="ID_ZAD" detailfields="ID_ZAD">
            <row height="5"><text left="10" width="20" height="5">[frPoz.PAR]</text><text left="110" width="40" height="5">[frPoz.WARTOSC]</text></row>
          </data>
        </data>
      </data>
      <summary height="5"><text width="100" height="5">Jednostek: [COUNT()], zadań: [COUNT(frZad.ID_ZAD)]</text>
        <text left="110" width="40" height="5" align="right">[SUM(frPoz.WARTOSC)]</text></summary>
    </report>)"),
                   QStringLiteral("jednostki.fr3"));
    // The template knows the datasets only by the names given here, which need not match those of
    // the tables.
    r.SetDataSet(QStringLiteral("frJB"), &jb);
    r.SetDataSet(QStringLiteral("frZad"), &zad);
    r.SetDataSet(QStringLiteral("frPoz"), &poz);
    // A SUM stands above the rows it adds up, so it must be known before the detail bands are
    // printed. For UG: 50 000,10 + 700,00 = 50 700,10 for its first task, and + 8 000,00 = 58
    // 700,10 for the unit; with SP1's 1 234,56 the summary gives 59 934,66. The task with a NULL
    // date prints nothing after "od".
    r.PrepareReport();
    ASSERT_EQ(r.PageCount(), 1);
    // Totals over nested bands: a task's positions on its line, a unit's on its line (through the
    // tasks its parameter selects), all of them in the summary.
    EXPECT_EQ(r.Prepared().pageText(0), QStringLiteral("SP1 Szkoła Podstawowa nr 1\t1 234,56\n"
                                                       "Remont sali od 01.01.2011\t1 234,56\n"
                                                       "4270\t1 234,56\n"
                                                       "UG Urząd Gminy\t58 700,10\n"
                                                       "Drogi gminne od 05.03.2011\t50 700,10\n"
                                                       "4300\t700,00\n"
                                                       "6050\t50 000,10\n"
                                                       "Oświetlenie od \t8 000,00\n"
                                                       "4260\t8 000,00\n"
                                                       "Jednostek: 2, zadań: 3\t59 934,66"));
    // The master is back on its first row, and its detail follows it again.
    EXPECT_EQ(jb.FieldByName("KOD").AsString(), QStringLiteral("SP1"));
    // SP1 has one task and UG two, so a count of 1 means that zad was read again for the first
    // unit and not left at the last.
    EXPECT_EQ(zad.RecordCount(), 1);
}
