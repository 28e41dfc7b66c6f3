#include "multiyear/forecast/WpfWindowWork.h"

#include "multiyear/forecast/WpfCodes.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ini/ProfileFile.h"
#include "unit_budget/plan/dtmBudzetJ.h"

namespace tarvo::multiyear {

namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

QString refused(db::Connection& conn, const db::DbError& e)
{
    conn.rollback();
    return e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text();
}

}  // namespace

void AttachUnassignedVersions(db::Connection& conn)
{
    try {
        conn.commit();
        const QVariant id = conn.scalar(q("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY_N WHERE TYPSPR = 'PW' AND PODTYP = 8"
                                          " AND ROKB = '2011' ORDER BY DATA_U, KOLEJ_U"));
        if (!id.isNull()) conn.execute(q("UPDATE PB_WPF_PROG SET ID_UCHWALY = :U WHERE ID_UCHWALY IS NULL"), {{q("U"), id}});
        conn.commit();
    } catch (const db::DbError&) {
        conn.rollback();
    }
}

QString ChangeWpfVersion(db::Connection& conn, int idWpfProg, const QString& nr, const QString& rokOd, const QString& rokDo,
                         int userId, const QDate& today)
{
    const QString years = CheckForecastYears(rokOd, rokDo);
    if (!years.isEmpty()) return years;
    try {
        conn.commit();
        const int n = conn.execute(q("UPDATE PB_WPF_PROG SET NR = :NR, ROK_OD = :OD, ROK_DO = :DO, LASTMODIFY = :TODAY,"
                                     " LASTOPERMOD = :USER WHERE ID_WPF_PROG = :V AND STATUS = 1 AND DATAZATW IS NULL"),
                                   {{q("NR"), nr},
                                    {q("OD"), rokOd.trimmed()},
                                    {q("DO"), rokDo.trimmed()},
                                    {q("TODAY"), today},
                                    {q("USER"), userId},
                                    {q("V"), idWpfProg}});
        if (n != 1) {
            conn.rollback();
            return unit_budget::kVersionStateChanged;
        }
        for (const char* table : {"PB_WPF_PROG_WART", "PB_WPF_PROG_WSK"})
            conn.execute(q("DELETE FROM %1 WHERE ROK > :DO AND IDD IN (SELECT IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :V)")
                             .arg(QLatin1String(table)),
                         {{q("DO"), rokDo.trimmed()}, {q("V"), idWpfProg}});
        conn.commit();
        return {};
    } catch (const db::DbError& e) {
        return refused(conn, e);
    }
}

QString RevokeWpfAdoption(db::Connection& conn, int idUchwaly)
{
    try {
        conn.commit();
        conn.execute(q("UPDATE PB_UCHWALY_N SET STATUS = 1, STATUS_H = 1, DATAZATW = NULL, ZATWOPER = NULL WHERE ID_UCHWALY = :U"),
                     {{q("U"), idUchwaly}});
        conn.execute(q("UPDATE PB_WPF_PROG SET STATUS = 1, DATAZATW = NULL, ZATWOPER = NULL, DATAWERYF = NULL, WERYFOPER = NULL"
                       " WHERE ID_UCHWALY = :U AND STATUS = 9"),
                     {{q("U"), idUchwaly}});
        conn.commit();
        return {};
    } catch (const db::DbError& e) {
        return refused(conn, e);
    }
}

QString StoreItemFormula(db::Connection& conn, const QString& itemId, const QString& column, const QString& text)
{
    const QString c = column.toUpper();
    if (c != q("SQL") && c != q("SQLTARVO") && c != q("SQLJST")) return q("Nieznana kolumna formuły: %1").arg(column);
    try {
        conn.commit();
        conn.execute(q("UPDATE PB_S_WPF SET %1 = :T WHERE ID = :ID").arg(c),
                     {{q("T"), text.trimmed().isEmpty() ? QVariant() : QVariant(text)}, {q("ID"), itemId}});
        conn.commit();
        return {};
    } catch (const db::DbError& e) {
        return refused(conn, e);
    }
}

std::optional<db::ConnectParams> SisterDatabase(const QString& programIni)
{
    const QString sisterIni = ini::readEntry(q("WIN.INI"), q("KWENDOR"), q("SELVANE"), {}).trimmed();
    if (sisterIni.isEmpty()) return std::nullopt;
    const QString gdb = ini::readEntry(sisterIni, q("ConfigSelvane"), q("GDBPath"), {}).trimmed();
    if (gdb.isEmpty()) return std::nullopt;
    db::ConnectParams p;
    // host[/port]:path; a single letter before the colon is a Windows drive, not a host.
    const qsizetype colon = gdb.indexOf(QLatin1Char(':'));
    if (colon > 1) {
        QString host = gdb.left(colon);
        p.path = gdb.mid(colon + 1);
        const qsizetype slash = host.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            p.port = host.mid(slash + 1).toInt();
            host = host.left(slash);
        }
        p.host = host;
    } else {
        p.path = gdb;
    }
    p.user = ini::readEntry(programIni, q("Config"), q("SelvaneUser"), q("SYSDBA"));
    p.password = ini::readEntry(programIni, q("Config"), q("SelvanePass"), {});
    return p;
}

}  // namespace tarvo::multiyear
