#pragma once
// Accounts and rights for any test that needs a signed-in user: a fresh copy of the template
// database (upgraded, so with the starting accounts and the rights catalogue), and accounts and
// rights rows written straight into it.

#include "support/Builders.h"
#include "support/TestDatabase.h"

#include "core/signin/Passwords.h"
#include "core/signin/Rights.h"
#include "core/signin/SecMenuCatalog.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tarvo::test {

// An account as a test needs it; set what matters with the chained setters.
struct AccountSpec {
    explicit AccountSpec(QString l) : login(std::move(l)) {}
    AccountSpec& password(const QString& stored, int kind)
    {
        pas = stored;
        passHash = kind;
        return *this;
    }
    AccountSpec& active(int state) { isActive = state; return *this; }
    AccountSpec& failures(int count, int limit) { failCnt = count; failMax = limit; return *this; }
    AccountSpec& changes(int type, QDate last, QDate next) { ptype = type; lastChange = last; nextChange = next; return *this; }
    AccountSpec& previous(const QString& stored) { prevPass = stored; return *this; }
    AccountSpec& group(int profile) { grupa = profile; return *this; }

    QString login;
    QString pas;  // stored form
    int passHash = core::phArgon2id;
    int isActive = 1;
    int failCnt = 0;
    int failMax = 0;
    int ptype = 0;
    QDate lastChange = QDate::currentDate();
    QDate nextChange = QDate::currentDate();
    QString prevPass;
    QString imie = QStringLiteral("Jan");
    QString nazwisko = QStringLiteral("Kowalski");
    QVariant grupa;  // profile id
};

class RightsDatabase {
public:
    RightsDatabase() : conn_(db_.connect()) {}
    db::Connection& conn() { return *conn_; }
    const TestDatabase& files() const { return db_; }
    std::unique_ptr<db::Connection> secondAttachment() const { return db_.connect(); }

    // Inserts an account and commits; returns its id.
    int addAccount(const AccountSpec& a)
    {
        const QVariant id = conn_->scalar(
            QStringLiteral("INSERT INTO USER_ (ID, USERID, PAS, PTYPE, PASS_HASH, PREV_PASS, LAST_PASS_CH, NEXT_PASS_CH,"
                           " FAIL_CNT, FAIL_MAX, FAIL_LAST, ISACTIVE, CREATOR, CR_DATE, OPERATOR_, OP_DATE, IMIE, NAZWISKO, GRUPA)"
                           " VALUES (0, :L, :PAS, :PT, :PH, :PREV, :LAST, :NEXT, :FC, :FM, :LAST, :ACT, 0, :LAST, 0, :LAST,"
                           " :IMIE, :NAZW, :GRUPA) RETURNING ID"),
            {{QStringLiteral("L"), a.login},
             {QStringLiteral("PAS"), a.pas},
             {QStringLiteral("PT"), a.ptype},
             {QStringLiteral("PH"), a.passHash},
             {QStringLiteral("PREV"), a.prevPass.isEmpty() ? QVariant() : QVariant(a.prevPass)},
             {QStringLiteral("LAST"), a.lastChange},
             {QStringLiteral("NEXT"), a.nextChange},
             {QStringLiteral("FC"), a.failCnt},
             {QStringLiteral("FM"), a.failMax},
             {QStringLiteral("ACT"), a.isActive},
             {QStringLiteral("IMIE"), a.imie},
             {QStringLiteral("NAZW"), a.nazwisko},
             {QStringLiteral("GRUPA"), a.grupa}});
        conn_->commit();
        return id.toInt();
    }

    // The current function strings (TYP 0) or unit strings (TYP 1) of a user or profile; commits.
    void setRights(int holder, const QByteArray& read, const QByteArray& write, int typ = 0, int unit = 0)
    {
        conn_->execute(QStringLiteral("UPDATE OR INSERT INTO S_SEC_R (ID_SYS, USERID, HIST, LASTMODIFY, LASTOPERMOD, TYP,"
                                      " ID_POZ, RIGHTS_R, RIGHTS_W) VALUES (1, :U, 0, CURRENT_TIMESTAMP, 0, :TYP, :POZ, :R, :W)"
                                      " MATCHING (ID_SYS, USERID, HIST, TYP, ID_POZ)"),
                       {{QStringLiteral("U"), holder},
                        {QStringLiteral("TYP"), typ},
                        {QStringLiteral("POZ"), unit},
                        {QStringLiteral("R"), read},
                        {QStringLiteral("W"), write}});
        conn_->commit();
    }

    QVariant column(const QString& login, const QString& column)
    {
        return conn_->scalar(QStringLiteral("SELECT %1 FROM USER_ WHERE USERID = :L").arg(column),
                             {{QStringLiteral("L"), login}});
    }

private:
    TestDatabase db_;
    std::unique_ptr<db::Connection> conn_;
};

// The bit of a right code in the catalogue.
inline int bitOf(const char* code)
{
    for (const core::SecMenuEntry& e : core::RightsCatalogue())
        if (QLatin1String(e.kodPoz) == QLatin1String(code)) return e.bitPoz;
    ADD_FAILURE() << "no catalogue entry " << code;
    return 0;
}

// A 20-byte stored string with the given bits set.
inline QByteArray rightsWith(std::initializer_list<int> bits)
{
    QByteArray s = core::RightsTemplateEmpty();
    for (int b : bits) core::SetRightsBit(s, b, true);
    return s;
}

// An operator's function rights made from the catalogue as the database holds it (the built-in
// entries and those the upgrade added): every function read, and written or not; some rights
// kept without their write bit (a read and write right read only, a yes/no right refused); the
// all-units right or none.
struct OperatorProfile {
    bool writes = false;     // the write bit of every read and write right, every yes/no right
    bool allUnits = true;    // "Wszystkie jednostki" (I_JB), at the level of the rest
    QStringList readOnly{};  // rights whose write bit stays clear
};

// The read and write strings of `profile` over the catalogue of `conn`.
inline std::pair<QByteArray, QByteArray> ProfileStrings(db::Connection& conn, const OperatorProfile& profile)
{
    QByteArray read = core::RightsTemplateEmpty(), write = core::RightsTemplateEmpty();
    db::Statement entries(conn, QStringLiteral("SELECT TRIM(KOD_POZ), TYP_U, BIT_POZ FROM S_SEC_MENU"));
    entries.execute();
    while (entries.next()) {
        const QString code = entries.value(0).toString();
        const int typU = entries.value(1).toInt(), bit = entries.value(2).toInt();
        if (code == QLatin1String("I_JB") && !profile.allUnits) continue;
        const bool writes = profile.writes && !profile.readOnly.contains(code);
        if (typU == 1 || typU == 2) core::SetRightsBit(read, bit, true);
        if ((typU == 1 || typU == 3) && writes) core::SetRightsBit(write, bit, true);
    }
    return {read, write};
}

// An operator of the profile (committed); `units` his own rows for units: the unit and whether he
// writes it (else reads it).
inline int AddProfiledOperator(db::Connection& conn, const QString& login, const OperatorProfile& profile,
                               std::initializer_list<std::pair<int, bool>> units = {})
{
    const auto [read, write] = ProfileStrings(conn, profile);
    const int id = AddOperator(conn, login, read, write);
    for (const auto& [unit, writes] : units) SetUnitRight(conn, id, unit, true, writes);
    conn.commit();
    return id;
}

// How a refusal names a right of the catalogue of `conn`: "NAME" (CODE); empty when the catalogue
// has no such code.
inline QString RightLabel(db::Connection& conn, const QString& code)
{
    const QVariant name = conn.scalar(QStringLiteral("SELECT TRIM(NAZWA) FROM S_SEC_MENU WHERE KOD_POZ = :K"), {{QStringLiteral("K"), code}});
    return name.isNull() ? QString() : QStringLiteral("\"%1\" (%2)").arg(name.toString(), code);
}

// How a refusal names a unit: "CODE - NAME".
inline QString UnitLabel(db::Connection& conn, int unit)
{
    return conn.scalar(QStringLiteral("SELECT TRIM(KOD_JB) || ' - ' || TRIM(NAZWA) FROM PB_S_JB WHERE ID_JB = :J"), {{QStringLiteral("J"), unit}})
        .toString();
}

// One operator who only reads the function `right` and one who reads and writes it, each with what
// he types into a shared text: whether the write is offered to him is the case.
struct ReaderOrWriter {
    int op = 0;
    bool writes = false;
    QString typed;
};
inline std::vector<ReaderOrWriter> ReaderAndWriterOf(db::Connection& conn, const char* right)
{
    const int reader = AddOperator(conn, QStringLiteral("CZYTA"), rightsWith({bitOf(right)}), rightsWith({}));
    const int writer = AddOperator(conn, QStringLiteral("PISZE"), rightsWith({bitOf(right)}), rightsWith({bitOf(right)}));
    return {{reader, false, QStringLiteral("Tekst czytelnika")}, {writer, true, QStringLiteral("Tekst redaktora")}};
}

}  // namespace tarvo::test
