// What an edit's start tells of the row another workstation changed (the fields whose value moved
// on since they were shown), and the posting of every row still in edit that a print or an export
// takes first: in the order the rows began, an edit that holds nothing of the user's left as it
// is, a refusal thrown with its row as typed. Read back through a second attachment.
#include "support/ScratchDatabase.h"

#include "platform/data/DataError.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using namespace tarvo::data;
using tarvo::db::Connection;
using tarvo::test::ScratchDatabase;

namespace {

class PendingRows : public ::testing::Test {
protected:
    PendingRows()
    {
        db.ddl("CREATE TABLE JEDN (ID_JB INTEGER NOT NULL PRIMARY KEY, KOD VARCHAR(10), NAZWA VARCHAR(30), ETATY INTEGER)");
        db.ddl("CREATE TABLE KWOTY (ID INTEGER NOT NULL PRIMARY KEY, ID_JB INTEGER NOT NULL REFERENCES JEDN (ID_JB), KWOTA INTEGER)");
        db.conn().execute("INSERT INTO JEDN VALUES (1, 'SP1', 'Szkoła', 10)");
        db.conn().commit();
        other.open(db.params());
        units.SetUpdateTable(QStringLiteral("JEDN"), QStringLiteral("ID_JB"));
        units.Open();
        amounts.SetUpdateTable(QStringLiteral("KWOTY"), QStringLiteral("ID"));
        amounts.Open();
    }
    ~PendingRows() override
    {
        for (DataSet* ds : {static_cast<DataSet*>(&amounts), static_cast<DataSet*>(&units)})
            if (ds->IsEditing()) ds->Cancel();
    }
    QString stored(const QString& sql)
    {
        QStringList rows;
        tarvo::db::Statement st(other, sql);
        st.execute();
        while (st.next()) {
            QStringList cells;
            for (int c = 0; c < st.columnCount(); ++c) cells << st.value(c).toString();
            rows << cells.join(QLatin1Char('/'));
        }
        other.commit();
        return rows.join(QLatin1Char(';'));
    }

    ScratchDatabase db;
    Connection other;
    QueryDataSet units{db.conn(), QStringLiteral("SELECT ID_JB, KOD, NAZWA, ETATY FROM JEDN ORDER BY ID_JB")};
    QueryDataSet amounts{db.conn(), QStringLiteral("SELECT ID, ID_JB, KWOTA FROM KWOTY ORDER BY ID")};
};

}  // namespace

TEST_F(PendingRows, AnEditsStartNamesTheFieldsAnotherWorkstationChangedSinceTheyWereShown)
{
    other.execute("UPDATE JEDN SET NAZWA = 'Szkoła B', ETATY = 12 WHERE ID_JB = 1");
    other.commit();
    const int kod = units.FieldByName("KOD").Index(), nazwa = units.FieldByName("NAZWA").Index(), etaty = units.FieldByName("ETATY").Index();
    EXPECT_FALSE(units.ChangedAtEditStart(nazwa)) << "outside an edit";
    units.Edit();
    EXPECT_TRUE(units.ChangedAtEditStart(nazwa));
    EXPECT_TRUE(units.ChangedAtEditStart(etaty));
    EXPECT_FALSE(units.ChangedAtEditStart(kod));
    EXPECT_EQ(units.FieldByName("NAZWA").AsString(), QStringLiteral("Szkoła B"));
    units.FieldByName("KOD").SetAsString(QStringLiteral("SP01"));
    units.Post();
    EXPECT_FALSE(units.ChangedAtEditStart(nazwa)) << "the edit is over";
    // An edit of the row as it stands names nothing.
    units.Edit();
    EXPECT_FALSE(units.ChangedAtEditStart(nazwa));
    EXPECT_FALSE(units.ChangedAtEditStart(etaty));
    units.Cancel();
    EXPECT_EQ(stored("SELECT KOD, NAZWA, ETATY FROM JEDN"), QStringLiteral("SP01/Szkoła B/12"));
}

// A new unit and then its amount, both typed and not posted: posted in the order they began (the
// amount's unit must be there first); an edit of a row holding nothing typed stays open.
TEST_F(PendingRows, TheRowsInEditArePostedInTheOrderTheyBeganAndAnUntouchedEditStays)
{
    QueryDataSet untouched(db.conn(), QStringLiteral("SELECT ID_JB, KOD FROM JEDN ORDER BY ID_JB"));
    untouched.SetUpdateTable(QStringLiteral("JEDN"), QStringLiteral("ID_JB"));
    untouched.Open();
    untouched.Edit();
    units.Append();
    units.FieldByName("ID_JB").SetAsInteger(2);
    units.FieldByName("KOD").SetAsString(QStringLiteral("UG"));
    amounts.Append();
    amounts.FieldByName("ID").SetAsInteger(1);
    amounts.FieldByName("ID_JB").SetAsInteger(2);
    amounts.FieldByName("KWOTA").SetAsInteger(500);
    EXPECT_EQ(PostPendingRows(), 2);
    EXPECT_EQ(units.State(), DataSetState::Browse);
    EXPECT_EQ(amounts.State(), DataSetState::Browse);
    EXPECT_EQ(untouched.State(), DataSetState::Edit) << "its owner may be about to write into it";
    untouched.Cancel();
    EXPECT_EQ(stored("SELECT J.KOD, K.KWOTA FROM KWOTY K JOIN JEDN J ON J.ID_JB = K.ID_JB"), QStringLiteral("UG/500"));
    EXPECT_EQ(PostPendingRows(), 0);
}

// An amount of a unit that is not there: its post is refused and thrown, the row stays as typed;
// the rows that began before it are posted.
TEST_F(PendingRows, ARefusedPostIsThrownAndItsRowStaysAsTyped)
{
    units.Edit();
    units.FieldByName("ETATY").SetAsInteger(11);
    amounts.Append();
    amounts.FieldByName("ID").SetAsInteger(7);
    amounts.FieldByName("ID_JB").SetAsInteger(99);
    amounts.FieldByName("KWOTA").SetAsInteger(70);
    EXPECT_ANY_THROW(PostPendingRows());
    EXPECT_EQ(units.State(), DataSetState::Browse);
    EXPECT_EQ(amounts.State(), DataSetState::Insert);
    EXPECT_EQ(amounts.FieldByName("KWOTA").AsInteger(), 70);
    EXPECT_EQ(stored("SELECT ETATY FROM JEDN"), QStringLiteral("11"));
    EXPECT_EQ(stored("SELECT COUNT(*) FROM KWOTY"), QStringLiteral("0"));
}
