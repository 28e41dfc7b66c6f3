/*
 * Runs the forecast window's direct database changes and finds a second database through INI
 * entries. Each function that writes first commits whatever the connection had open, runs its
 * statements and commits again, so a rollback undoes its own work alone. Database errors do not
 * leave these writers: the editing ones turn them into a text for the user, with an empty text for
 * success, while the attaching of old versions passes over them silently. Editing functions that
 * get the values shown earlier write over those values, so a change made meanwhile at another desk
 * is noticed.
 */
#include "multiyear/forecast/WpfWindowWork.h"

#include "multiyear/forecast/WpfCodes.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ini/ProfileFile.h"
#include "unit_budget/plan/dtmBudzetJ.h"

namespace tarvo::multiyear {

namespace {

QString q(const char* t) { return QString::fromUtf8(t); }

// Rolls back before the text is chosen, so no row lock outlives the failed operation while the
// user reads the message.
QString refused(db::Connection& conn, const db::DbError& e)
{
    conn.rollback();
    return e.is(db::ErrorKind::LockConflict) ? db::kLockConflictMessage : e.text();
}

}  // namespace

void AttachUnassignedVersions(db::Connection& conn)
{
    try {
        // Ends the transaction left by earlier reads, so the statements below see what other desks
        // have committed since.
        conn.commit();
        const QVariant id = conn.scalar(q("SELECT FIRST 1 ID_UCHWALY FROM PB_UCHWALY_N WHERE TYPSPR = 'PW' AND PODTYP = 8"
                                          " AND ROKB = '2011' ORDER BY DATA_U, KOLEJ_U"));
        // A null id means there is no such resolution; the versions then stay unassigned and the
        // next call tries again.
        if (!id.isNull()) conn.execute(q("UPDATE PB_WPF_PROG SET ID_UCHWALY = :U WHERE ID_UCHWALY IS NULL"), {{q("U"), id}});
        conn.commit();
    } catch (const db::DbError&) {
        conn.rollback();
    }
}

QString ChangeWpfVersion(db::Connection& conn, int idWpfProg, const QString& nr, const QString& rokOd, const QString& rokDo,
                         int userId, const QDate& today, const std::optional<TWpfVersionShown>& shown)
{
    // The years are checked before the database is touched, so this refusal needs no rollback.
    const QString years = CheckForecastYears(rokOd, rokDo);
    if (!years.isEmpty()) return years;
    try {
        conn.commit();
        // The version's row, locked: still open and not approved.
        db::Statement lock(conn, q("SELECT NR, ROK_OD, ROK_DO, STATUS, DATAZATW FROM PB_WPF_PROG WHERE ID_WPF_PROG = :V WITH LOCK"));
        lock.bind(q("V"), idWpfProg);
        lock.execute();
        const bool found = lock.next();
        // The test of found comes first, so no column is read from a missing row; a deleted
        // version is refused like an approved one.
        const bool editable = found && lock.value(3).toInt() == 1 && lock.value(4).isNull();
        const TWpfVersionShown stored{found ? lock.value(0) : QVariant(), found ? lock.value(1) : QVariant(), found ? lock.value(2) : QVariant()};
        // The values are copied out before the statement closes. The row lock belongs to the
        // transaction and holds until the commit or rollback below.
        lock.close();
        if (!editable) {
            conn.rollback();
            return unit_budget::kVersionStateChanged;
        }
        // Over the fields as shown (without them, as they stand).
        const TWpfVersionShown& before = shown ? *shown : stored;
        data::LoadedRows row(conn, q("PB_WPF_PROG"), {q("ID_WPF_PROG")}, {q("NR"), q("ROK_OD"), q("ROK_DO")});
        row.Add({idWpfProg}, {before.nr, before.rokOd, before.rokDo});
        // A field typed as it was shown (the editor shows it trimmed) is no change.
        const auto typed = [](const QString& text, const QVariant& was) {
            // Returning the old value itself keeps its padding and its NULL: an empty box over a
            // NULL number stays NULL and does not become an empty text.
            return text.trimmed() == was.toString().trimmed() ? was : QVariant(text);
        };
        row.Update({idWpfProg}, {typed(nr, before.nr), typed(rokOd.trimmed(), before.rokOd), typed(rokDo.trimmed(), before.rokDo)});
        // Written apart from the compared row, so the date and operator are set even when none of
        // the three fields differs.
        conn.execute(q("UPDATE PB_WPF_PROG SET LASTMODIFY = :TODAY, LASTOPERMOD = :USER WHERE ID_WPF_PROG = :V"),
                     {{q("TODAY"), today}, {q("USER"), userId}, {q("V"), idWpfProg}});
        // With a new last year of 2020 the rows of 2021 and later go from both tables; a longer
        // horizon adds no rows here.
        for (const char* table : {"PB_WPF_PROG_WART", "PB_WPF_PROG_WSK"})
            conn.execute(q("DELETE FROM %1 WHERE ROK > :DO AND IDD IN (SELECT IDD FROM PB_WPF_PROG_POZ WHERE ID_WPF_PROG = :V)")
                             .arg(QLatin1String(table)),
                         {{q("DO"), rokDo.trimmed()}, {q("V"), idWpfProg}});
        conn.commit();
        return {};
    } catch (const db::DbError& e) {
        return refused(conn, e);
    } catch (const data::DataError& e) {
        conn.rollback();
        return data::SaveFailureText(e, e.text());
    }
}

QString RevokeWpfAdoption(db::Connection& conn, int idUchwaly)
{
    try {
        conn.commit();
        // The resolution and its version are reopened in one transaction, so neither can stay
        // adopted without the other. Versions in states other than 9 are left as they are.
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

QString StoreItemFormula(db::Connection& conn, const QString& itemId, const QString& column, const QString& text,
                         const std::optional<QVariant>& shown)
{
    // A column name cannot be a bound parameter and goes into the SQL text, so it must be one of
    // these three first.
    const QString c = column.toUpper();
    if (c != q("SQL") && c != q("SQLTARVO") && c != q("SQLJST")) return q("Nieznana kolumna formuły: %1").arg(column);
    // A blank text is stored as NULL; any other keeps its own spaces and line breaks.
    const QVariant now = text.trimmed().isEmpty() ? QVariant() : QVariant(text);
    try {
        conn.commit();
        // A given but null value means that the editor started from an empty formula, which is not
        // the same as no value given.
        if (shown) {
            // Over the text the editor started from.
            data::LoadedRows row(conn, q("PB_S_WPF"), {q("ID")}, {c});
            row.Add({itemId}, {*shown});
            row.Update({itemId}, {now});
        } else {
            conn.execute(q("UPDATE PB_S_WPF SET %1 = :T WHERE ID = :ID").arg(c), {{q("T"), now}, {q("ID"), itemId}});
        }
        conn.commit();
        return {};
    } catch (const db::DbError& e) {
        return refused(conn, e);
    } catch (const data::DataError& e) {
        conn.rollback();
        return data::SaveFailureText(e, e.text());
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
    // "srv/3051:D:\a.gdb" has its first colon at 8 and gives host srv, port 3051 and path
    // D:\a.gdb. "C:\a.gdb" has it at 1, and a text without a colon gives -1, so both are taken
    // whole as a path.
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
