// Every column type the schema uses, written through parameters and read back.
#include "support/ScratchDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/Decimal.h"
#include "platform/text/Win1250.h"

#include <QDateTime>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>

using tarvo::Decimal;
using namespace tarvo::db;

namespace {

class Types : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY,"
               " S VARCHAR(40) CHARACTER SET WIN1250 COLLATE PXW_PLK, C4 CHAR(4),"
               " RAW CHAR(20) CHARACTER SET OCTETS, N NUMERIC(18,4), N2 NUMERIC(9,2), SI SMALLINT,"
               " BI BIGINT, D DATE, TM TIME, TS TIMESTAMP, DBL DOUBLE PRECISION, F FLOAT,"
               " TXT BLOB SUB_TYPE TEXT SEGMENT SIZE 80, BIN BLOB SUB_TYPE 0, B BOOLEAN)");
        db.conn().execute("INSERT INTO T (ID) VALUES (1)");
    }

    // Writes one value into a column of row 1 and reads the column back.
    QVariant roundTrip(const QString& column, const QVariant& value)
    {
        db.conn().execute(QString("UPDATE T SET %1 = :V WHERE ID = 1").arg(column), {{"V", value}});
        return db.conn().scalar(QString("SELECT %1 FROM T WHERE ID = 1").arg(column));
    }

    tarvo::test::ScratchDatabase db;
};

// The local zone is Warsaw's (summer time from the last Sunday of March to the last of October)
// while this lives.
class InWarsaw {
public:
    InWarsaw() : tz_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", ":Europe/Warsaw");
        tzset();
    }
    ~InWarsaw()
    {
        if (had_) qputenv("TZ", tz_);
        else qunsetenv("TZ");
        tzset();
    }
    InWarsaw(const InWarsaw&) = delete;
    InWarsaw& operator=(const InWarsaw&) = delete;

private:
    QByteArray tz_;
    bool had_;
};

}  // namespace

TEST_F(Types, ValuesRoundTripAndConvertToTheColumnType)
{
    const QString polish = QString::fromUtf8("Zażółć gęślą jaźń");
    const QDateTime stamp(QDate(2011, 12, 31), QTime(23, 59, 58, 123));
    struct Case {
        const char* column;
        QVariant in;
        QVariant expected;
    } cases[] = {
        {"S", polish, polish},
        {"S", QString(""), QString("")},
        {"S", QVariant(), QVariant()},
        {"C4", QString("2011"), QString("2011")},
        {"C4", QString("ab"), QString("ab")},  // CHAR reads right-trimmed
        {"N", QVariant::fromValue(Decimal(-12345678901234567LL, 4)), QVariant::fromValue(Decimal(-12345678901234567LL, 4))},
        {"N", 7, QVariant::fromValue(Decimal(70000, 4))},
        {"N", QString("1 234,56785"), QVariant::fromValue(Decimal(12345679, 4))},
        {"N", 0.1, QVariant::fromValue(Decimal(1000, 4))},
        {"N2", QVariant::fromValue(Decimal(12350, 4)), QVariant::fromValue(Decimal(124, 2))},
        {"N2", QVariant::fromValue(Decimal(-12349, 4)), QVariant::fromValue(Decimal(-123, 2))},
        {"SI", QString("12"), 12},
        {"BI", qint64(9000000000000000000LL), qint64(9000000000000000000LL)},
        {"ID", QString("1"), 1},
        {"D", QDate(1858, 11, 17), QDate(1858, 11, 17)},
        {"D", QDate(2011, 2, 28), QDate(2011, 2, 28)},
        {"D", QString("2024-02-29"), QDate(2024, 2, 29)},
        {"TM", QTime(13, 45, 7, 250), QTime(13, 45, 7, 250)},
        {"TS", stamp, stamp},
        {"TS", QDate(2011, 1, 1), QDateTime(QDate(2011, 1, 1), QTime(0, 0))},
        {"DBL", 1.0 / 3.0, 1.0 / 3.0},
        {"DBL", QVariant::fromValue(Decimal(25, 1)), 2.5},
        {"F", 0.5, 0.5},
        {"TXT", polish, polish},
        {"TXT", QString(""), QString("")},
        {"B", true, true},
        {"B", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 <- %2").arg(c.column, c.in.toString()).toStdString());
        const QVariant out = roundTrip(c.column, c.in);
        EXPECT_EQ(out.isValid(), c.expected.isValid());
        if (c.expected.userType() == qMetaTypeId<Decimal>()) {
            ASSERT_EQ(out.userType(), qMetaTypeId<Decimal>());
            EXPECT_EQ(out.value<Decimal>().toString().toStdString(), c.expected.value<Decimal>().toString().toStdString());
        } else if (c.expected.isValid()) {
            EXPECT_EQ(out.typeId(), c.expected.typeId());
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST_F(Types, RawBytesRoundTripUnchanged)
{
    // 13 rows of 20 bytes cover every byte value 0x00-0xFF
    Statement ins(db.conn(), "INSERT INTO T (ID, RAW) VALUES (:ID, :RAW)");
    QList<QByteArray> written;
    for (int row = 0; row < 13; ++row) {
        QByteArray bytes(20, '\0');
        for (int k = 0; k < 20; ++k) bytes[k] = static_cast<char>((row * 20 + k) % 256);
        written << bytes;
        ins.bindAll({{"ID", 100 + row}, {"RAW", bytes}});
        ins.execute();
    }
    Statement sel(db.conn(), "SELECT RAW FROM T WHERE ID >= 100 ORDER BY ID");
    sel.execute();
    EXPECT_TRUE(sel.column(0).raw);
    QList<QByteArray> read;
    while (sel.next()) read << sel.value(0).toByteArray();
    EXPECT_EQ(read, written);

    // a shorter value comes back padded with zero bytes, not blanks
    EXPECT_EQ(roundTrip("RAW", QByteArray("\x01\x02", 2)), QByteArray("\x01\x02", 2) + QByteArray(18, '\0'));
}

TEST_F(Types, LargeTextBlobRoundTrips)
{
    QString big;
    const QString chunk = QString::fromUtf8("Łódź, żółw; ");
    while (big.size() < 100 * 1024) big += chunk;
    EXPECT_EQ(roundTrip("TXT", big).toString(), big);

    QByteArray bin(70000, '\0');
    for (int i = 0; i < bin.size(); ++i) bin[i] = static_cast<char>(i * 7);
    EXPECT_EQ(roundTrip("BIN", bin).toByteArray(), bin);
}

TEST_F(Types, TextOutsideWindows1250IsRefusedNamingTheParameter)
{
    try {
        db.conn().execute("UPDATE T SET S = :NAZWA WHERE ID = 1", {{"NAZWA", QString::fromUtf8("cena 5 €, ☃")}});
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("NAZWA")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("Windows-1250")) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QString::fromUtf8("☃"))) << e.text().toStdString();
    }
    EXPECT_FALSE(db.conn().scalar("SELECT S FROM T WHERE ID = 1").isValid());
}

TEST_F(Types, BadValuesForTypedParametersAreErrors)
{
    struct Case {
        const char* column;
        QVariant in;
    } cases[] = {
        {"ID", QString("12a")}, {"ID", QString("1.5")}, {"SI", 70000}, {"N", QString("abc")},
        {"D", QString("31.12.2011x")}, {"DBL", QString("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_THROW(roundTrip(c.column, c.in), DbError);
    }
}

TEST_F(Types, ColumnsDescribeThemselves)
{
    Statement s(db.conn(), "SELECT ID, S AS NAZWA, C4, RAW, N, TXT, BIN, 1 AS \"Wartość\" FROM T");
    s.execute();
    ASSERT_EQ(s.columnCount(), 8);
    EXPECT_EQ(s.column(7).name, QString::fromUtf8("Wartość"));
    EXPECT_EQ(s.column(0).type, ColumnType::Integer);
    EXPECT_FALSE(s.column(0).nullable);
    EXPECT_EQ(s.column(1).name, "NAZWA");
    EXPECT_EQ(s.column(1).field, "S");
    EXPECT_EQ(s.column(1).relation, "T");
    EXPECT_EQ(s.column(1).length, 40);
    EXPECT_EQ(s.column(2).type, ColumnType::Char);
    EXPECT_FALSE(s.column(2).raw);
    EXPECT_TRUE(s.column(3).raw);
    EXPECT_EQ(s.column(4).type, ColumnType::Numeric);
    EXPECT_EQ(s.column(4).scale, 4);
    EXPECT_EQ(s.column(5).type, ColumnType::Text);
    EXPECT_EQ(s.column(6).type, ColumnType::Blob);
    EXPECT_EQ(s.columnIndex("nazwa"), 1);
    EXPECT_EQ(s.columnIndex("S"), -1);

    // equal names in one result: the first one answers to the name
    Statement twice(db.conn(), "SELECT 1 AS X, 2 AS \"x\" FROM RDB$DATABASE");
    twice.execute();
    ASSERT_TRUE(twice.next());
    EXPECT_EQ(twice.value("x"), QVariant(1));
}

TEST_F(Types, ReturningGivesTheNewRow)
{
    Statement s(db.conn(), "INSERT INTO T (ID, S) VALUES (:ID, :S) RETURNING ID, S");
    s.bindAll({{"ID", 42}, {"S", QString::fromUtf8("ąę")}});
    s.execute();
    ASSERT_TRUE(s.isSelect());
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value("ID"), QVariant(42));
    EXPECT_EQ(s.value("S").toString(), QString::fromUtf8("ąę"));
    EXPECT_FALSE(s.next());
}

TEST_F(Types, InPlaceReadsAgreeWithValue)
{
    const QString polish = QString::fromUtf8("Żółw ");
    db.conn().execute("UPDATE T SET S = :S, C4 = 'ab', RAW = :RAW, N = 12.3456, N2 = -0.05, SI = -7, BI = 9000000000000000000,"
                      " DBL = 0.1, F = 0.5 WHERE ID = 1",
                      {{"S", polish}, {"RAW", QByteArray("x", 1)}});
    db.conn().execute("INSERT INTO T (ID) VALUES (2)");
    Statement s(db.conn(), "SELECT ID, S, C4, RAW, N, N2, SI, BI, DBL, F, D FROM T ORDER BY ID");
    s.execute();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.intValue(0), 1);
    EXPECT_EQ(s.intValue(6), -7);
    EXPECT_EQ(s.intValue(7), 9000000000000000000LL);
    // text: the stored bytes, CHAR without its blanks, VARCHAR keeping them, OCTETS untrimmed
    EXPECT_EQ(tarvo::text::decodeWin1250(s.textBytes(1).toByteArray()), s.value(1).toString());
    EXPECT_EQ(s.textBytes(1).size(), polish.size());
    EXPECT_EQ(s.textBytes(2), QByteArrayView("ab"));
    EXPECT_EQ(s.textBytes(3).toByteArray(), s.value(3).toByteArray());
    // numbers: NUMERIC and the integer kinds read as doubles as value() converts them
    for (int c : {4, 5, 6, 8, 9}) {
        SCOPED_TRACE(c);
        const QVariant v = s.value(c);
        const double expected = v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toDouble() : v.toDouble();
        EXPECT_EQ(s.doubleValue(c), expected);
        EXPECT_FALSE(s.isNull(c));
    }
    // a column of another kind is refused, naming it
    struct Refused {
        int column;
        std::function<void()> read;
    } refused[] = {
        {4, [&] { s.intValue(4); }},     // NUMERIC with decimals is no integer
        {8, [&] { s.intValue(8); }},     // nor a double
        {1, [&] { s.doubleValue(1); }},  // text is no number
        {0, [&] { s.textBytes(0); }},    // a number is no text
        {10, [&] { s.doubleValue(10); }},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.column);
        try {
            r.read();
            ADD_FAILURE() << "read";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(s.column(r.column).name)) << e.text().toStdString();
        }
    }
    // nulls read 0 or empty
    ASSERT_TRUE(s.next());
    EXPECT_FALSE(s.isNull(0));
    for (int c = 1; c < s.columnCount(); ++c) EXPECT_TRUE(s.isNull(c)) << c;
    EXPECT_EQ(s.intValue(6), 0);
    EXPECT_EQ(s.doubleValue(8), 0.0);
    EXPECT_TRUE(s.textBytes(1).isEmpty());
    // past the last row nothing is read
    EXPECT_FALSE(s.next());
    EXPECT_THROW(s.intValue(0), DbError);
}

// Timestamps read row after row through one cursor are each the local date and time made from
// what is stored, whether a row repeats the one before it or not, around the changes to and from
// summer time too (read in a zone that has them).
TEST_F(Types, TimestampsReadRowAfterRowAreTheLocalTimesStored)
{
    const InWarsaw zone;

    // The date and time as stored (a local time made of them may move out of the gap).
    struct Stamp {
        QDate date;  // invalid: null
        QTime time;
    };
    const Stamp plain{QDate(2010, 1, 1), QTime(0, 0)};
    const Stamp beforeSpring{QDate(2021, 3, 28), QTime(1, 59, 59, 999)};
    const Stamp inGap{QDate(2021, 3, 28), QTime(2, 30)};  // no such local time
    const Stamp afterSpring{QDate(2021, 3, 28), QTime(3, 0)};
    const Stamp inFold{QDate(2021, 10, 31), QTime(2, 30)};  // twice that night
    const Stamp afterFold{QDate(2021, 10, 31), QTime(3, 0)};
    const Stamp sameDayOtherTime{QDate(2021, 10, 31), QTime(2, 30, 0, 1)};
    const Stamp sameTimeOtherDay{QDate(2021, 11, 1), QTime(2, 30)};
    const Stamp null{};
    // Repeated, alternating, null between repeats, and differing by the date or the time alone.
    const Stamp rows[] = {plain, plain, plain, beforeSpring, inGap, inGap, afterSpring, inGap, null, inGap,
                          inFold, inFold, sameDayOtherTime, inFold, sameTimeOtherDay, afterFold, null, null, afterFold, plain};
    db.conn().execute("DELETE FROM T");
    // Written as text the server converts, so that a local time that does not exist is stored too.
    Statement ins(db.conn(), "INSERT INTO T (ID, TS) VALUES (:ID, CAST(CAST(:TS AS VARCHAR(30)) AS TIMESTAMP))");
    int id = 0;
    for (const Stamp& v : rows) {
        const QVariant text = v.date.isValid() ? QVariant(v.date.toString(Qt::ISODate) + QLatin1Char(' ') + v.time.toString(QStringLiteral("HH:mm:ss.zzz")))
                                               : QVariant();
        ins.bindAll({{"ID", ++id}, {"TS", text}});
        ins.execute();
    }
    Statement s(db.conn(), "SELECT TS, ID, TS FROM T ORDER BY ID");
    for (int pass = 0; pass < 2; ++pass) {  // a second execute reads the same
        s.execute();
        int row = 0;
        while (s.next()) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << ", row " << row);
            ASSERT_LT(row, int(std::size(rows)));
            const Stamp& stored = rows[row++];
            EXPECT_EQ(s.intValue(1), row);
            for (int c : {0, 2}) {
                const QVariant got = s.value(c);
                if (!stored.date.isValid()) {
                    EXPECT_TRUE(got.isNull());
                    continue;
                }
                ASSERT_EQ(got.typeId(), QMetaType::QDateTime);
                const QDateTime t = got.toDateTime();
                // made afresh from the stored date and time, as a row read alone would be
                const QDateTime fresh(stored.date, stored.time);
                EXPECT_EQ(t, fresh);
                EXPECT_EQ(t.timeSpec(), fresh.timeSpec());
                EXPECT_EQ(t.date(), fresh.date());
                EXPECT_EQ(t.time(), fresh.time());
                EXPECT_EQ(t.offsetFromUtc(), fresh.offsetFromUtc());
                EXPECT_EQ(t.toMSecsSinceEpoch(), fresh.toMSecsSinceEpoch());
                EXPECT_EQ(t.isDaylightTime(), fresh.isDaylightTime());
                EXPECT_EQ(t.toString(Qt::ISODateWithMs), fresh.toString(Qt::ISODateWithMs));
            }
        }
        EXPECT_EQ(row, int(std::size(rows)));
    }
    // the zone is really one with summer time
    EXPECT_NE(QDateTime(beforeSpring.date, beforeSpring.time).offsetFromUtc(), QDateTime(afterSpring.date, afterSpring.time).offsetFromUtc());
}

// A timestamp given as text is stored as written, in whatever zone the desk runs: an hour that
// does not exist locally (summer time starting) or exists twice is neither moved nor cut to
// midnight; a text that is no date and time is refused naming the parameter.
TEST_F(Types, TimestampTextsAreStoredAsWritten)
{
    const InWarsaw zone;
    struct Case {
        const char* in;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"2021-03-28 02:30:00", "2021-03-28 02:30:00.0000"},  // in the spring gap
        {"2021-03-28T02:30:15.250", "2021-03-28 02:30:15.2500"},
        {"2021-03-28 02:30", "2021-03-28 02:30:00.0000"},
        {"2021-10-31 02:30:00", "2021-10-31 02:30:00.0000"},  // in the autumn fold
        {"2021-03-28", "2021-03-28 00:00:00.0000"},
        {"  2021-07-01 12:00:00.5  ", "2021-07-01 12:00:00.5000"},
        {"2021-07-01T12:00:00+02:00", "2021-07-01 12:00:00.0000"},
        {"2021-03-28 25:00:00", nullptr},
        {"2021-03-28 12:00:00xyz", nullptr},
        {"2021-03-28x", nullptr},
        {"28.03.2021 02:30", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        if (!c.stored) {
            try {
                roundTrip("TS", QString::fromLatin1(c.in));
                ADD_FAILURE() << "accepted";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.text().contains(QLatin1String("parametru V (data i czas)"))) << e.text().toStdString();
            }
            continue;
        }
        db.conn().execute("UPDATE T SET TS = :V WHERE ID = 1", {{"V", QString::fromLatin1(c.in)}});
        EXPECT_EQ(db.conn().scalar("SELECT CAST(TS AS VARCHAR(30)) FROM T WHERE ID = 1").toString(), QString::fromLatin1(c.stored));
    }
}
