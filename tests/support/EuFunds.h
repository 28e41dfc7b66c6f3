/*
 * Inserts rows through plain SQL and hands back their ids, so that one helper's result feeds the
 * next. An item's id from AddKlasUE or KlasUEId goes into AddEuProject, and the project's id into
 * AddEuProjectTask, which leaves the insert to AddTask. The inserts written out here commit at
 * once, except that AddKlasUE can leave the commit to its caller.
 */
#pragma once
// Rows of the structural-funds classification and the EU projects: voivodeships of the register,
// items, categories and projects, each as stored and committed, with the key its trigger drew.

#include "support/Builders.h"

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

namespace tarvo::test {

// A voivodeship of the register (PK and GK '00'), open-ended.
inline void AddVoivodeship(db::Connection& conn, int idJst, const QString& wk, const QString& nazwa)
{
    // The caller picks ID_JST itself, so there is no drawn key to return.
    conn.execute(QStringLiteral("INSERT INTO S_JSTWYK (ID_JST, WK, PK, GK, GT, PT, NAZWA) VALUES (:ID, :WK, '00', '00', '0', '0', :N)"),
                 {{QStringLiteral("ID"), idJst}, {QStringLiteral("WK"), wk}, {QStringLiteral("N"), nazwa}});
    conn.commit();
}

// The first item (lowest id) with the code, 0 when none.
inline int KlasUEId(db::Connection& conn, const QString& kod, const QString& wojewodztwa = QString())
{
    // An empty voivodeship list means "any item with the code", not "items whose WOJEWODZTWA is
    // empty".
    if (wojewodztwa.isEmpty())
        return conn.scalar(QStringLiteral("SELECT FIRST 1 ID_KLAS_UE FROM PB_S_KLAS_UE WHERE KOD = :K ORDER BY ID_KLAS_UE"), {{QStringLiteral("K"), kod}})
            .toInt();
    return conn
        .scalar(QStringLiteral("SELECT FIRST 1 ID_KLAS_UE FROM PB_S_KLAS_UE WHERE KOD = :K AND WOJEWODZTWA = :W ORDER BY ID_KLAS_UE"),
                {{QStringLiteral("K"), kod}, {QStringLiteral("W"), wojewodztwa}})
        .toInt();
}

// There is no FIRST 1 or ordering as in KlasUEId, so the code has to be unique among the levels. A
// null result becomes 0 through toInt().
inline int PoziomId(db::Connection& conn, const QString& kod)
{
    return conn.scalar(QStringLiteral("SELECT ID_POZIOM FROM PB_S_POZ_KLAS_UE WHERE KOD = :K"), {{QStringLiteral("K"), kod}}).toInt();
}

struct KlasUESpec {
    QString kod;
    int parent = 0;
    // Stored in POZIOM, while idPoziom goes to ID_POZIOM. Neither is derived from the other or
    // from the parent, so a test that builds a tree sets all three to agree.
    int poziom = 1;
    int idPoziom = 0;
    QString nazwa = QStringLiteral("Pozycja");
    QString wojewodztwa{};
    QDate dataOd = QDate(2007, 1, 1);
    QDate dataDo = QDate(2080, 12, 31);
};
// The key is passed as 0 and RETURNING reads the one finally stored. A parent of 0 is written as
// 0, not as NULL.
inline int AddKlasUE(db::Connection& conn, const KlasUESpec& k, bool commit = true)
{
    const int id = conn
        .scalar(QStringLiteral("INSERT INTO PB_S_KLAS_UE (ID_KLAS_UE, POZIOM, KOD, NAZWA, ID_PARENT, DATA_OD, DATA_DO, ID_POZIOM,"
                               " WOJEWODZTWA, LASTMODIFY, LASTOPERMOD) VALUES (0, :P, :K, :N, :PAR, :OD, :DO, :L, :W,"
                               " TIMESTAMP '2010-01-01 00:00:00', 0) RETURNING ID_KLAS_UE"),
                {{QStringLiteral("P"), k.poziom},
                 {QStringLiteral("K"), k.kod},
                 {QStringLiteral("N"), k.nazwa},
                 {QStringLiteral("PAR"), k.parent},
                 {QStringLiteral("OD"), k.dataOd},
                 {QStringLiteral("DO"), k.dataDo},
                 {QStringLiteral("L"), k.idPoziom},
                 {QStringLiteral("W"), k.wojewodztwa}})
                       .toInt();
    // Without the commit the row stays in the connection's open transaction: other attachments do
    // not see it, and the caller can still roll it back.
    if (commit) conn.commit();
    return id;
}

inline int AddKategoriaUE(db::Connection& conn, const QString& kod, const QDate& od = QDate(2007, 1, 1), const QDate& to = QDate(2080, 12, 31))
{
    // :K is used twice, so the category's name equals its code.
    const int id = conn
        .scalar(QStringLiteral("INSERT INTO PB_S_KATEGORIE_UE (ID_KAT, KOD, NAZWA, DATA_OD, DATA_DO) VALUES (0, :K, :K, :OD, :DO)"
                               " RETURNING ID_KAT"),
                {{QStringLiteral("K"), kod}, {QStringLiteral("OD"), od}, {QStringLiteral("DO"), to}})
                       .toInt();
    conn.commit();
    return id;
}

// An EU project on an item and (0: none) a category.
inline int AddEuProject(db::Connection& conn, const QString& kod, int idKlasUE, int idKat = 0)
{
    // A category of 0 is bound as a null QVariant and so stored as NULL.
    const int id = conn
        .scalar(QStringLiteral("INSERT INTO PB_ZADANIA_UE (ID_UE, KOD, NAZWA, ID_KLAS_UE, ID_KAT, DATA_OD, DATA_DO)"
                               " VALUES (0, :K, :K, :KL, :KAT, DATE '2010-01-01', DATE '2012-12-31') RETURNING ID_UE"),
                {{QStringLiteral("K"), kod}, {QStringLiteral("KL"), idKlasUE}, {QStringLiteral("KAT"), idKat ? QVariant(idKat) : QVariant()}})
                       .toInt();
    conn.commit();
    return id;
}

// A task of a project carrying it, "Z1" "Termomodernizacja" of the unit, 2009 to 2012; its id.
inline int AddEuProjectTask(db::Connection& conn, int idJb, int idUe, const QString& nazwa = QStringLiteral("Termomodernizacja"))
{
    // The task starts a year before the projects of AddEuProject, which run from 2010 to 2012. The
    // code is fixed, so two tasks made here differ by id, not by code.
    TaskSpec t;
    t.idJb = idJb;
    t.kod = QStringLiteral("Z1");
    t.nazwa = nazwa;
    t.idUe = idUe;
    t.dataOd = QDate(2009, 1, 1);
    t.dataDo = QDate(2012, 12, 31);
    return AddTask(conn, t);
}

}  // namespace tarvo::test
