#pragma once
// Rights checks. Every rightable function owns one bit in a user's and a profile's read and
// write strings (S_SEC_R); a user's own strings hold the differences from the profile, so the
// effective bit is user XOR profile. Windows compare the level with a number: yes/no rights
// with 2, read/write rights with 3 or 5, the all-units right I_JB with anything but 1.

#include "core/signin/SecMenuCatalog.h"
#include "core/Utils.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace tarvo::db {
class Connection;
}

namespace tarvo::core {

enum TRightLevel : int {
    rlGroup = 0,      // grouping entry; never a grant
    rlNone = 1,
    rlYes = 2,        // yes/no right granted, or a code the catalogue lacks
    rlRead = 3,
    rlWrite = 4,      // write without read
    rlReadWrite = 5,
};

// The comparisons windows make with a level.
inline bool YesGranted(TRightLevel level) { return level == rlYes; }            // yes/no rights
inline bool ReadGranted(TRightLevel level) { return level == rlRead || level == rlReadWrite; }
inline bool WriteGranted(TRightLevel level) { return level == rlReadWrite; }    // where writing is needed
inline bool AllUnitsGranted(TRightLevel level) { return level != rlNone; }     // I_JB

// Bit strings as SecMenuCatalog.h and Utils.h give them (TestRightsBit, SetRightsBit,
// RightsTemplateEmpty, RightsTemplateZeros). Byte-wise over the first min(length a, length b) bytes.
QByteArray RightsXor(const QByteArray& a, const QByteArray& b);
QByteArray RightsOr(const QByteArray& a, const QByteArray& b);
QByteArray RightsAnd(const QByteArray& a, const QByteArray& b);
// Complement of every byte.
QByteArray RightsNot(const QByteArray& a);

// What the check needs of one catalogue row.
struct TRightEntry {
    int bitPoz = 0;
    int typU = 0;
};

// The current function strings of a user and of the user's profile; a null string (no row, no
// profile) has every bit clear.
struct TRightStrings {
    QByteArray userRead, userWrite;
    QByteArray profileRead, profileWrite;
};

// Level of an entry from its effective read and write bits, adjusted by the entry's kind.
TRightLevel LevelFromBits(int typU, bool read, bool write);
// Level of an entry for a holder of the given strings (user XOR profile).
TRightLevel RightLevelOf(const TRightEntry& entry, const TRightStrings& strings);
// Level for one budget unit: the all-units level, raised by the user's own row for the unit
// (read bit 1 gives 3, with write bit 1 too 5); no row leaves the all-units level.
TRightLevel UnitRightLevelOf(TRightLevel allUnits, const std::optional<QByteArray>& unitRead,
                             const std::optional<QByteArray>& unitWrite);

// The unit levels of one user read at once, for a list that asks for every unit: the same
// answers as TRights::GetUnitRightLevel without a query per unit.
class TUnitRights {
public:
    struct Strings {
        std::optional<QByteArray> read, write;
    };
    TUnitRights(TRightLevel allUnits = rlNone, QHash<int, Strings> rows = {}) : allUnits_(allUnits), rows_(std::move(rows)) {}
    TRightLevel Level(int unitId) const;

private:
    TRightLevel allUnits_;
    QHash<int, Strings> rows_;
};

inline const QString kAllUnitsRight = QStringLiteral("I_JB");
inline const QString kOperatorsRight = QStringLiteral("P_Oper");
// "Pokazuj tylko jednostki do zapisu": a yes/no right kept in the write bit, granted at level 2 as
// every such right; its read bit, which the defaults give to everybody, grants nothing.
inline const QString kWritableUnitsOnlyRight = QStringLiteral("I_JB_RW");

class TRights;

// Which units a list of units offers its user: every unit, the units he may read, or only those he
// may write. Every unit list and unit picker asks this one rule (UnitListScope) and lists a unit by
// its level (UnitInScope) or, in a statement, by its unit row's column (UnitScopeRightsColumn).
enum class TUnitListScope { Every, Readable, Writable };
// Without "Pokazuj tylko jednostki do zapisu" the all-units right at any level lists every unit,
// else the units read; with it only the all-units right at read and write lists every unit, else
// the units written. Without rights (nobody to ask) every unit.
TUnitListScope UnitListScope(TRights* rights);
TUnitListScope UnitListScopeOf(TRightLevel allUnits, TRightLevel writableUnitsOnly);
bool UnitInScope(TUnitListScope scope, TRightLevel unitLevel);
// RIGHTS_R or RIGHTS_W: the column of S_SEC_R a restricted list's unit rows must hold some right in.
QString UnitScopeRightsColumn(TUnitListScope scope);

// The rights of the signed-in user and the explicit-user checks, over one connection.
// The catalogue is read on the first check and kept; the signed-in user's strings are read when
// the user signs in (OpenUserRights) so that checks for user 0 cost no query.
class TRights {
public:
    explicit TRights(db::Connection& db);

    // Level of a right code for the signed-in user (userId 0) or for the given user. A code the
    // catalogue lacks is granted (2) to any user, but nothing is granted while nobody is signed in.
    // Throws db::DbError when the database cannot be read.
    TRightLevel GetRightLevel(const QString& code, int userId = 0);
    // Level for one budget unit for the given user (the signed-in one when 0).
    TRightLevel GetUnitRightLevel(int unitId, int userId = 0);
    // Every unit's level for the given user (the signed-in one when 0) with one query.
    TUnitRights ReadUnitRights(int userId = 0);

    // Reads the signed-in user's rights record; closes it when no account has the id.
    void OpenUserRights(int userId);
    void CloseUserRights();
    bool UserRightsOpen() const { return open_; }
    int SignedInUserId() const { return open_ ? userId_ : 0; }

    // Re-reads the catalogue at the next check.
    void ResetCatalogue() { catalogue_.reset(); }

    // Service-mode functions need the service word and full rights to administer operators.
    bool ServiceFunctionsAllowed(bool serviceMode);

private:
    const TRightEntry* findEntry(const QString& code);
    TRightStrings readStrings(int userId);

    db::Connection& db_;
    std::optional<QHash<QString, TRightEntry>> catalogue_;
    bool open_ = false;
    int userId_ = 0;
    TRightStrings strings_;
};

// USER_.ID of a login: null when no account has it, 0 when the query fails.
QVariant GetUserIdByLogin(db::Connection& db, const QString& login);

}  // namespace tarvo::core
