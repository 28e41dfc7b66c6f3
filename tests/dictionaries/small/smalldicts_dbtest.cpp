// Budget years, decision makers, financing sources and contractors in the dictionaries module.

#include "dictionaries/SlwBFixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The tests compare message texts whole, so the missing Polish diacritics in this one are part of
// what is expected. Changing a letter in the application's text fails the tests that use it.
const QString kUnique = QStringLiteral("Wartosc musi byc unikalna!");
const QString kKodTaken = QStringLiteral("Taki kod już istnieje - popraw!");

// The dataset must already be in insert or edit when a value is set, so the callers below run
// Append() or Edit() first. The Latin-1 conversion is enough because the field names are plain
// ASCII.
void set(data::DataSet& ds, const char* field, const QVariant& v) { ds.FieldByName(QLatin1String(field)).SetValue(v); }

}  // namespace

// These tests work on the data module without windows: seed rows, call start(), act on module(),
// then compare the returned result, the texts collected in dialogs and what the database holds.
class SmallDictsTest : public SlwBFixture {
protected:
    // Runs a statement on a second attachment and commits it (another workstation's change).
    void elsewhere(const QString& sql, const QVariantMap& params = {})
    {
        // The change goes through a connection of its own and is committed before the close, so it
        // reaches the database without passing through the module's datasets. A dataset the module
        // has already opened can therefore still hold the old rows.
        auto other = db.connect();
        other->execute(sql, params);
        other->commit();
        other->close();
    }
    // The statements passed here name their key :ID whatever the column is, so the same helper
    // counts by numeric id, by year text and by code.
    int rows(const QString& sql, const QVariant& id) { return committed(sql, {{QStringLiteral("ID"), id}}).toInt(); }
};

TEST_F(SmallDictsTest, NewYearProposesTheYearAfterTheLatestOrTheCalendarYear)
{
    start();
    auto& m = module();
    struct Case {
        QStringList years;
        int proposed;
    };
    // The proposal is the latest stored year plus one: 2009 and 2010 give 2011. An empty table
    // falls back to today's year, and 2080 stays 2080 because 2081 would be past the end of the
    // range.
    const Case cases[] = {
        {{QStringLiteral("2009"), QStringLiteral("2010")}, 2011},
        {{}, QDate::currentDate().year()},
        {{QStringLiteral("2080")}, 2080},  // the spinner ends at 2080
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.years.join(QLatin1Char(',')).toStdString());
        // The table is emptied first so that neither the fixture's years nor those of the previous
        // case affect the maximum. The module's list is not refreshed after these changes, so
        // ProposedYear() has to go by the stored years to pass.
        elsewhere(QStringLiteral("DELETE FROM PB_LATA"));
        for (const QString& y : c.years) elsewhere(QStringLiteral("INSERT INTO PB_LATA (ROKB) VALUES (:Y)"), {{QStringLiteral("Y"), y}});
        EXPECT_EQ(m.ProposedYear(), c.proposed);
    }
}

TEST_F(SmallDictsTest, ADuplicateYearIsOneMessageAndTheRowStaysInInsert)
{
    start();
    auto& m = module();
    // The fixture already stores 2010, so the insert breaks the uniqueness of the year. The result
    // is false with exactly one message, and the dataset keeps the refused row in Insert instead
    // of dropping it.
    EXPECT_FALSE(m.AddBudgetYear(2010));
    EXPECT_EQ(dialogs.texts(), QStringList{kUnique});
    EXPECT_EQ(m.qryLataB.State(), data::DataSetState::Insert);
    // The refused row is still pending. Cancel drops it, so the next year is added from a list
    // that is back in browsing.
    m.qryLataB.Cancel();
    dialogs.clear();
    EXPECT_TRUE(m.AddBudgetYear(2012));
    // After a successful add the cursor stands on the new year, and the row is already committed
    // when the count below reads it.
    EXPECT_EQ(m.qryLataB.FieldByName(QStringLiteral("ROKB")).AsString(), QStringLiteral("2012"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM PB_LATA WHERE ROKB = :ID"), QStringLiteral("2012")), 1);
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(SmallDictsTest, ClosingMakesTheSelectedYearCurrentAndNeedsAYear)
{
    start(QStringLiteral("2011"));
    auto& m = module();
    // The working year starts as 2011, and moving the cursor alone does not change it.
    // CloseLataB() takes the year of the current row, so standing on 2009 makes 2009 the working
    // year.
    ASSERT_TRUE(m.qryLataB.Locate(QStringLiteral("ROKB"), QStringLiteral("2009")));
    EXPECT_TRUE(m.CloseLataB());
    EXPECT_EQ(dm->CurrentYear(), QStringLiteral("2009"));

    elsewhere(QStringLiteral("DELETE FROM PB_LATA"));
    // The years were deleted on another connection, so the list must be reread before it is seen
    // as empty. With no row to take a year from, closing is refused with a message.
    data::RefreshDataSet(m.qryLataB);
    EXPECT_FALSE(m.CloseLataB());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Musisz wprowadzić rok!!!")});
}

// Every row that something names is kept with its message; an unused row of each dictionary goes
// and the deletion is seen by another workstation.
TEST_F(SmallDictsTest, DeletesAreRefusedWhileAnythingNamesTheRow)
{
    db::Connection& s = seed();
    AddYear(s, QStringLiteral("2012"));
    // The year 2012 is named by a row of PB_UCHWALY_N and 2013 by nothing added here, which gives
    // the first two cases a refused and a deleted year.
    AddResolution(s, {.rokb = QStringLiteral("2012"), .typspr = QStringLiteral("PW")}, QStringLiteral("PB_UCHWALY_N"));
    AddYear(s, QStringLiteral("2013"));
    const int decydPW = AddDecisionMaker(s, QStringLiteral("RADA"));
    SetResolutionDecisionMaker(s, seeded.resolutionPW, decydPW);
    const int decydFree = AddDecisionMaker(s, QStringLiteral("WOLNY"));
    // A unit's request names its decision maker too.
    const int decydRequest = AddDecisionMaker(s, QStringLiteral("WOJT"));
    const int request = AddRequest(s, {.idJb = seeded.unitAll, .rokb = QStringLiteral("2010"), .nr = QStringLiteral("1/2010")});
    s.execute(QStringLiteral("UPDATE PB_WNIOSKI SET ID_DECYD = :D WHERE ID_WNIOSKU = :W"),
              {{QStringLiteral("D"), decydRequest}, {QStringLiteral("W"), request}});
    const int task = AddTask(s, {.idJb = seeded.unitAll, .kod = QStringLiteral("Z1"), .nazwa = QStringLiteral("Zadanie")});
    // The two sources ZK and ZW are each tied to a different table, a task amount and a request
    // position. If the check on one of those tables were lost, exactly one of the two cases would
    // fail and show which.
    const int zfTask = AddFinancingSource(s, QStringLiteral("ZK"));
    s.execute(QStringLiteral("INSERT INTO PB_ZADANIA_K (ID_ZADANIA, ROK, ID_ZF, KWOTA, ROKB, IDD, ID_UCHWALY)"
                             " VALUES (:T, '2010', :Z, 100, '2010', 1, 0)"),
              {{QStringLiteral("T"), task}, {QStringLiteral("Z"), zfTask}});
    const int zfRequest = AddFinancingSource(s, QStringLiteral("ZW"));
    AddContractorType(s, QStringLiteral("FI"), QStringLiteral("Firma"));
    AddContractorType(s, QStringLiteral("XX"), QStringLiteral("Wolny"));
    const int kontrRequest = AddContractor(s, {.kod = QStringLiteral("K1"), .nazwa = QStringLiteral("Kowalski"), .typ = QStringLiteral("FI")});
    const int kontrFree = AddContractor(s, {.kod = QStringLiteral("K2"), .nazwa = QStringLiteral("Nowak")});
    // This single position serves two cases: it names the source ZW and also the contractor K1, so
    // neither of them may be deleted.
    s.execute(QStringLiteral("INSERT INTO PB_WNIOSEK_J_POZ (IDD, ID_ZRFIN, ID_KONTR, STAT_KONTR) VALUES (0, :Z, :K, 'N')"),
              {{QStringLiteral("Z"), zfRequest}, {QStringLiteral("K"), kontrRequest}});
    s.commit();
    const int zfFree = AddFinancingSource(s, QStringLiteral("ZF"));
    const int typeFree = AddFinancingSourceType(s, QStringLiteral("WOLNY"));
    start();
    auto& m = module();
    // The contractors' dataset is opened explicitly, while the others in the table of cases are
    // searched right after start().
    m.qryKontr.Open();

    // The id is used twice: Locate() looks it up in the field named by key, and rowsLeft receives
    // it as :ID. It is a QVariant because years and contractor types are keyed by text and the
    // other rows by number. The dataset is a reference, so a case works on the module's live data.
    struct Case {
        const char* what;
        data::DataSet& ds;
        const char* key;
        QVariant id;
        QString refusal;  // empty: deleted
        QString rowsLeft;
    };
    const QString year = QStringLiteral("SELECT COUNT(*) FROM PB_LATA WHERE ROKB = :ID");
    const QString decyd = QStringLiteral("SELECT COUNT(*) FROM PB_DECYDENCI WHERE ID_DECYD = :ID");
    const QString zf = QStringLiteral("SELECT COUNT(*) FROM PB_S_ZRFIN WHERE ID_ZRFIN = :ID");
    const QString zfType = QStringLiteral("SELECT COUNT(*) FROM PB_S_TYPY_ZRFIN WHERE ID_TYP = :ID");
    const QString kontr = QStringLiteral("SELECT COUNT(*) FROM PB_S_KONTR WHERE ID_KONTR = :ID");
    const QString kontrType = QStringLiteral("SELECT COUNT(*) FROM PB_S_KONTR_TYPY WHERE TYP_KONTR = :ID");
    // These two types are not added by the test, so their ids are looked up. The first must be
    // refused for its RODZAJ value 'C', the second because a source names it, and the two refusals
    // have different messages.
    const QVariant builtIn = committed(QStringLiteral("SELECT ID_TYP FROM PB_S_TYPY_ZRFIN WHERE RODZAJ = 'C'"));
    const QVariant bg = committed(QStringLiteral("SELECT ID_TYP FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BG'"));
    // The order matters in places, because a refused row stays for later cases. Contractor K1
    // survives its own case and so still names type FI when the deletion of that type is tried two
    // cases later.
    const Case cases[] = {
        {"year of a multi-year resolution", m.qryLataB, "ROKB", QStringLiteral("2012"),
         QStringLiteral("Usuniecie roku budzetowego nie jest mozliwe!"), year},
        {"unused year", m.qryLataB, "ROKB", QStringLiteral("2013"), {}, year},
        {"decision maker of a multi-year resolution", m.qryDecyd, "ID_DECYD", decydPW,
         QStringLiteral("Usuniecie tego decydenta nie jest mozliwe!"), decyd},
        {"decision maker of a request", m.qryDecyd, "ID_DECYD", decydRequest,
         QStringLiteral("Usuniecie tego decydenta nie jest mozliwe!"), decyd},
        {"unused decision maker", m.qryDecyd, "ID_DECYD", decydFree, {}, decyd},
        {"source of a task amount", m.qryZrFin, "ID_ZRFIN", zfTask, QStringLiteral("Usuniecie tej pozycji nie jest możliwe!"), zf},
        {"source of a request position", m.qryZrFin, "ID_ZRFIN", zfRequest, QStringLiteral("Usuniecie tej pozycji nie jest możliwe!"), zf},
        {"unused source", m.qryZrFin, "ID_ZRFIN", zfFree, {}, zf},
        {"built-in type", m.qryTypyZrFin, "ID_TYP", builtIn, QStringLiteral("Nie można usunąć tego typu źródeł finansowania!"), zfType},
        {"type named by a source", m.qryTypyZrFin, "ID_TYP", bg,
         QStringLiteral("Nie można usunąć przypisanego typu źródeł finansowania!"), zfType},
        {"unused type", m.qryTypyZrFin, "ID_TYP", typeFree, {}, zfType},
        {"contractor of a request position", m.qryKontr, "ID_KONTR", kontrRequest,
         QStringLiteral("Usuniecie tego kontrahenta nie jest mozliwe!"), kontr},
        {"unused contractor", m.qryKontr, "ID_KONTR", kontrFree, {}, kontr},
        {"contractor type named by a contractor", m.tblTypyKontr, "TYP_KONTR", QStringLiteral("FI"),
         QStringLiteral("Nie można usunąć przypisanego typu kontrahenta!"), kontrType},
        {"unused contractor type", m.tblTypyKontr, "TYP_KONTR", QStringLiteral("XX"), {}, kontrType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        // DeleteRow() acts on the current row, so a failed search must stop the test here;
        // otherwise it would delete whatever row the cursor happened to be on.
        ASSERT_TRUE(c.ds.Locate(QLatin1String(c.key), c.id));
        const bool deleted = DeleteRow(c.ds);
        // The types wait for the connection's next commit: the windows commit when they close.
        dm->DB.commit();
        // An empty refusal turns all four checks around. For the unused year 2013 they expect
        // true, no message, a count of 0 and a failed search; for 2012 they expect false, one
        // message, a count of 1 and a row that is still found in the list.
        EXPECT_EQ(deleted, c.refusal.isEmpty());
        EXPECT_EQ(dialogs.texts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
        EXPECT_EQ(rows(c.rowsLeft, c.id), c.refusal.isEmpty() ? 0 : 1);
        EXPECT_EQ(c.ds.Locate(QLatin1String(c.key), c.id), !c.refusal.isEmpty());
    }
}

TEST_F(SmallDictsTest, DirectionsListOnlyTheirRowsAndNewRowsTakeTheLetter)
{
    // One source for Z, two for K and one for D: the differing counts show whether the filter took
    // the right letter.
    AddFinancingSource(seed(), QStringLiteral("Z1"), QStringLiteral("Z"));
    AddFinancingSource(seed(), QStringLiteral("K1"), QStringLiteral("K"));
    AddFinancingSource(seed(), QStringLiteral("K2"), QStringLiteral("K"));
    AddFinancingSource(seed(), QStringLiteral("D1"), QStringLiteral("D"));
    start();
    auto& m = module();
    m.SetZrFinFlow(QStringLiteral("K"));
    data::DataSet& z = m.qryZrFin;
    EXPECT_EQ(z.RecordCount(), 2);
    for (z.First(); !z.Eof(); z.Next()) EXPECT_EQ(z.FieldByName(QStringLiteral("PRZEPLYW")).AsString(), QStringLiteral("K"));
    // The new row gets its PRZEPLYW from the direction being shown. Without that value the row
    // would be stored outside the list in which it was added.
    z.Append();
    EXPECT_EQ(z.FieldByName(QStringLiteral("PRZEPLYW")).AsString(), QStringLiteral("K"));
    set(z, "KOD_ZRFIN", QStringLiteral("K3"));
    set(z, "ID_TYP", committed(QStringLiteral("SELECT ID_TYP FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BG'")));
    ASSERT_TRUE(PostRow(z)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(committed(QStringLiteral("SELECT PRZEPLYW FROM PB_S_ZRFIN WHERE KOD_ZRFIN = 'K3'")).toString(), QStringLiteral("K"));
    // An empty letter lifts the filter: the four seeded sources and the posted K3 make 5.
    m.SetZrFinFlow(QString());
    EXPECT_EQ(z.RecordCount(), 5);
}

TEST_F(SmallDictsTest, ASourceNeedsItsCodeAndType)
{
    start();
    auto& m = module();
    data::DataSet& z = m.qryZrFin;
    // The same pending row is posted twice. Without a code the first message comes alone, and once
    // the code is set the check reaches the missing type. The messages are not cleared in between,
    // so their order is checked too.
    z.Append();
    EXPECT_FALSE(PostRow(z));
    set(z, "KOD_ZRFIN", QStringLiteral("A"));
    EXPECT_FALSE(PostRow(z));
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Kod musi zostać podany!"),
                                            QStringLiteral("Typ źródła finansowania musi zostać podany!")}));
    EXPECT_EQ(z.State(), data::DataSetState::Insert);
}

// Codes with a quote are stored as typed and caught as duplicates, on insert and on edit.
TEST_F(SmallDictsTest, CodesWithAQuoteAreStoredVerbatimAndCaughtAsDuplicates)
{
    // This contractor is kept for the editing part at the end, where it first keeps its own code
    // and then tries to take one that is in use.
    const int other = AddContractor(seed(), {.kod = QStringLiteral("K9"), .nazwa = QStringLiteral("Inny")});
    start();
    auto& m = module();
    m.qryKontr.Open();
    const QVariant bg = committed(QStringLiteral("SELECT ID_TYP FROM PB_S_TYPY_ZRFIN WHERE KOD = 'BG'"));
    // The fill function sets what a row needs besides its code. Only the financing source needs
    // anything, namely its type; the other two are posted with the code alone.
    struct Case {
        const char* what;
        data::DataSet& ds;
        const char* codeField;
        QString code;
        std::function<void(data::DataSet&)> fill;
        QString stored;
    };
    // The quotes stand inside a code and at its very start. Text pasted unescaped into an SQL
    // statement would break on either, while the counting statements here bind the code as a
    // parameter.
    const Case cases[] = {
        {"financing source", m.qryZrFin, "KOD_ZRFIN", QStringLiteral("O'1"), [&](data::DataSet& d) { set(d, "ID_TYP", bg); },
         QStringLiteral("SELECT COUNT(*) FROM PB_S_ZRFIN WHERE KOD_ZRFIN = :ID")},
        {"contractor", m.qryKontr, "KOD_KONTR", QStringLiteral("O'B"), [](data::DataSet&) {},
         QStringLiteral("SELECT COUNT(*) FROM PB_S_KONTR WHERE KOD_KONTR = :ID")},
        {"contractor type", m.tblTypyKontr, "TYP_KONTR", QStringLiteral("'X"), [](data::DataSet&) {},
         QStringLiteral("SELECT COUNT(*) FROM PB_S_KONTR_TYPY WHERE TYP_KONTR = :ID")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        // The first attempt must store the row and the second must be refused for the same code.
        // The commit after each post makes sure that the second attempt meets a stored row.
        for (int attempt = 0; attempt < 2; ++attempt) {
            c.ds.Append();
            set(c.ds, c.codeField, c.code);
            c.fill(c.ds);
            EXPECT_EQ(PostRow(c.ds), attempt == 0);
            dm->DB.commit();
        }
        // One message for two posts shows that the first attempt was silent. The refused row is
        // still in Insert and has to be cancelled before the count and the next case.
        EXPECT_EQ(dialogs.texts(), QStringList{kKodTaken});
        EXPECT_EQ(c.ds.State(), data::DataSetState::Insert);
        c.ds.Cancel();
        EXPECT_EQ(rows(c.stored, c.code), 1);
    }

    // An edit may keep its own code but not take another's.
    data::DataSet& k = m.qryKontr;
    dialogs.clear();
    ASSERT_TRUE(k.Locate(QStringLiteral("ID_KONTR"), other));
    // Only the name changes, so the duplicate check has to leave out the row being edited;
    // otherwise K9 would collide with itself. The second edit takes O'B, stored by the loop above,
    // and must be refused.
    k.Edit();
    set(k, "NAZWA", QStringLiteral("Inny 2"));
    EXPECT_TRUE(PostRow(k));
    k.Edit();
    set(k, "KOD_KONTR", QStringLiteral("O'B"));
    EXPECT_FALSE(PostRow(k));
    EXPECT_EQ(dialogs.texts(), QStringList{kKodTaken});
    k.Cancel();
    data::DataSet& t = m.tblTypyKontr;
    // For a contractor type the code is also the key, so this search and the edit that follows
    // both have to cope with the leading quote and again not count the row as its own duplicate.
    ASSERT_TRUE(t.Locate(QStringLiteral("TYP_KONTR"), QStringLiteral("'X")));
    t.Edit();
    set(t, "NAZWA", QStringLiteral("Zmieniony"));
    EXPECT_TRUE(PostRow(t)) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SmallDictsTest, NewDecisionMakersTakeTheDefaultPeriodAndNeedACode)
{
    start();
    auto& m = module();
    data::DataSet& d = m.qryDecyd;
    // With no period set, a new row runs from today to the end of 2080. The dates are filled in as
    // the row is started, before anything is posted.
    d.Append();
    EXPECT_EQ(d.FieldByName(QStringLiteral("DATA_OD")).Value().toDate(), QDate::currentDate());
    EXPECT_EQ(d.FieldByName(QStringLiteral("DATA_DO")).Value().toDate(), QDate(2080, 12, 31));
    EXPECT_FALSE(PostRow(d));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Kod musi zostac podany!")});
    d.Cancel();
    // The period has to be set before Append(), since the dates are filled in at that moment. The
    // row cancelled above keeps no influence on the new one.
    m.DecydPeriod = std::make_pair(QDate(2010, 1, 1), QDate(2015, 6, 30));
    d.Append();
    EXPECT_EQ(d.FieldByName(QStringLiteral("DATA_OD")).Value().toDate(), QDate(2010, 1, 1));
    EXPECT_EQ(d.FieldByName(QStringLiteral("DATA_DO")).Value().toDate(), QDate(2015, 6, 30));
    set(d, "KOD", QStringLiteral("ZARZ"));
    ASSERT_TRUE(PostRow(d));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM PB_DECYDENCI WHERE KOD = :ID"), QStringLiteral("ZARZ")), 1);
    m.DecydPeriod.reset();
}
