/*
 * Loads the accounting script into a test database and puts in the few dictionary rows that
 * documents refer to, then offers inserts for contract versions and their payments. The tables
 * have to be there first, so the stub runs before either insert. Callers choose the ids
 * themselves, and a payment finds its document only through the id given to both calls. Each
 * helper commits its own work.
 */
#pragma once
// The accounting module's tables (tests/support/accounting_stub.sql) and its documents: a
// contract's versions, payment terms, postings and their financing sources.

#include "support/TestDatabase.h"

#include "platform/db/Connection.h"
#include "platform/db/ScriptRunner.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tarvo::test {

// The ASSERT macros return from this function alone, which is why it must stay void. After a
// missing or failing script no dictionary rows are written, yet the calling test runs on unless it
// checks for a fatal failure.
inline void AddAccountingStub(db::Connection& conn)
{
    QFile f(sourceDir() + QStringLiteral("/tests/support/accounting_stub.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const db::ScriptResult r = db::ScriptRunner::run(conn, QString::fromUtf8(f.readAll()));
    ASSERT_TRUE(r.ok) << r.failedStatement.toStdString();
    // Ends the script's transaction before the inserts, so they work on tables already committed.
    conn.commit();
    // The contract kind and the statuses: usable, deleted, not approved.
    conn.execute(QStringLiteral("INSERT INTO FK_S_DOKUMENTY (ID, KOD) VALUES (1, 'U')"));
    conn.execute(QStringLiteral("INSERT INTO FK_S_DOKUMENTY (ID, KOD) VALUES (2, 'F')"));
    // Statuses 2 and 3 each differ from the usable one in a single flag, so a test can tell which
    // of the two conditions turned a contract away.
    conn.execute(QStringLiteral("INSERT INTO FK_S_STATUSY (ID, CZY_USUNIETY, CZY_ZATWIERDZONY) VALUES (1, 'N', 'T')"));
    conn.execute(QStringLiteral("INSERT INTO FK_S_STATUSY (ID, CZY_USUNIETY, CZY_ZATWIERDZONY) VALUES (2, 'T', 'T')"));
    conn.execute(QStringLiteral("INSERT INTO FK_S_STATUSY (ID, CZY_USUNIETY, CZY_ZATWIERDZONY) VALUES (3, 'N', 'N')"));
    conn.commit();
}
// These constants repeat the ids inserted above; change both together.
inline constexpr int kContractKind = 1;
inline constexpr int kUsable = 1, kDeleted = 2, kNotApproved = 3;

struct ContractVersionSpec {
    int id = 0;
    int idPierwotny = 0;
    int wersja = 1;
    int idJb = 0;
    QString numer{};
    QDate dataDok{};
    int typWpf = 0;
    int status = kUsable;
    int kind = kContractKind;
};
inline void AddContractVersion(db::Connection& conn, const ContractVersionSpec& c)
{
    // The one date fills three columns, the end being 1000 days later: 2011-01-10 gives
    // 2013-10-06.
    conn.execute(QStringLiteral("INSERT INTO FK_DOKUMENTY (ID, ID_PIERWOTNY, ID_JB, NUMER, DATA_DOK, DATA_OD, DATA_DO, WERSJA, ID_S_TYPY_WPF,"
                                " ID_S_DOKUMENTY, STATUS) VALUES (:ID, :P, :JB, :N, :D, :D, :D + 1000, :W, :T, :K, :S)"),
                 {{QStringLiteral("ID"), c.id}, {QStringLiteral("P"), c.idPierwotny}, {QStringLiteral("JB"), c.idJb},
                  {QStringLiteral("N"), c.numer}, {QStringLiteral("D"), c.dataDok}, {QStringLiteral("W"), c.wersja},
                  {QStringLiteral("T"), c.typWpf}, {QStringLiteral("K"), c.kind}, {QStringLiteral("S"), c.status}});
    conn.commit();
}
// A payment term of a document with one posting on paragraph `par` paid from source `idZf`.
inline void AddContractPayment(db::Connection& conn, int idDok, int id, const QDate& termin, double kwota, const QString& par, int idZf)
{
    // One id serves the term and its posting, and the source carries the full amount: id 7 with
    // 1500 gives term 7, posting 7 on it and 1500 from `idZf`.
    conn.execute(QStringLiteral("INSERT INTO FK_TERMINY (ID, ID_DOKUMENTY, TERMIN) VALUES (:ID, :D, :T)"),
                 {{QStringLiteral("ID"), id}, {QStringLiteral("D"), idDok}, {QStringLiteral("T"), termin}});
    conn.execute(QStringLiteral("INSERT INTO FK_DEKRETACJA (ID, ID_TERMINY, KWOTA, PAR) VALUES (:ID, :ID, :K, :P)"),
                 {{QStringLiteral("ID"), id}, {QStringLiteral("K"), kwota}, {QStringLiteral("P"), par}});
    conn.execute(QStringLiteral("INSERT INTO FK_ZR_FIN (ID_DEKRETACJA, ID_ZR_FIN, KWOTA) VALUES (:ID, :ZF, :K)"),
                 {{QStringLiteral("ID"), id}, {QStringLiteral("ZF"), idZf}, {QStringLiteral("K"), kwota}});
    conn.commit();
}

}  // namespace tarvo::test
