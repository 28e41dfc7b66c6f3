#pragma once
// The forecast window's database steps beyond the version workflow, each one transaction: versions
// made before the forecast resolutions existed are attached to the first one; a version's number
// and horizon changed (the amounts and indicators after a shortened horizon deleted with it); the
// adoption of the resolution revoked in service mode; and the sister accounting database found
// through its INI files.

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace tarvo::db {
class Connection;
struct ConnectParams;
}  // namespace tarvo::db

namespace tarvo::multiyear {

inline const QString kNoForecastResolution = QStringLiteral("Brak bieżącej uchwały WPF w wybranym roku budżetowym.");
inline const QString kRevokeQuestion =
    QStringLiteral("Status \"uchwalona\" zostanie zniesiony!!!\nTa operacja jest niebezpieczna !!!\n\nCzy chcesz kontynuować ?");

// Versions without a resolution go to the forecast resolution of 2011 (type 'PW', kind 8) when
// there is one. A failure rolls back and is passed over.
void AttachUnassignedVersions(db::Connection& conn);

// NR, ROK_OD and ROK_DO of a version as the editor showed them (values as read).
struct TWpfVersionShown {
    QVariant nr, rokOd, rokDo;
};
// Sets NR, ROK_OD and ROK_DO of an editable version and deletes its amounts and indicators after
// the new last year. With `shown` only the fields changed from it are written, over their values
// as shown: a field another desk changed since refuses the change (the changed-rows message).
// Empty when done; else the years' refusal, kVersionStateChanged when the version is no longer
// editable, the shared lock or changed-rows message or the database's text.
QString ChangeWpfVersion(db::Connection& conn, int idWpfProg, const QString& nr, const QString& rokOd, const QString& rokDo,
                         int userId, const QDate& today, const std::optional<TWpfVersionShown>& shown = std::nullopt);

// Revokes the adoption: the resolution open again (STATUS and STATUS_H 1, DATAZATW and ZATWOPER
// cleared) and its adopted version open with its approval and verification cleared. Empty when done.
QString RevokeWpfAdoption(db::Connection& conn, int idUchwaly);

// Stores a formula text of an item: `column` is SQL, SQLTARVO or SQLJST (anything else is refused).
// With `shown` (the text the editor started from) it is written over that text only: a formula
// another desk stored since refuses it with the changed-rows message. Committed at once; empty
// when done, else the message.
QString StoreItemFormula(db::Connection& conn, const QString& itemId, const QString& column, const QString& text,
                         const std::optional<QVariant>& shown = std::nullopt);

// Where the sister accounting database lies: WIN.INI [KWENDOR] SELVANE names its INI file, whose
// [ConfigSelvane] GDBPath is a file or host[/port]:path; the login and password are the program
// INI's [Config] SelvaneUser (SYSDBA when missing) and SelvanePass. No value when either file or
// entry is missing.
std::optional<db::ConnectParams> SisterDatabase(const QString& programIni);

}  // namespace tarvo::multiyear
