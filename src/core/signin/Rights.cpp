/*
 * Answers what a user may do by combining the catalogue row of a right code with bits from the
 * user's and the profile's strings. The free functions hold the rules and touch no database;
 * TRights feeds them, reading the catalogue once and the signed-in user's strings in
 * OpenUserRights. A check for an explicit user reads that user's strings afresh. Unit levels start
 * from the all-units right and can be raised, not lowered, by the user's row for the unit. User 0
 * means the signed-in user, so OpenUserRights has to come before such checks can grant anything.
 */
#include "core/signin/Rights.h"

#include "core/SqlRoutines.h"
#include "platform/db/Connection.h"

#include <algorithm>

namespace tarvo::core {

namespace {

template <typename Op>
QByteArray bytewise(const QByteArray& a, const QByteArray& b, Op op)
{
    const qsizetype n = std::min(a.size(), b.size());
    QByteArray out(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(op(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i])));
    return out;
}

// The unit rights use bit 1 of their strings only.
constexpr int kUnitBit = 1;

// Keeps NULL apart from an empty string: a NULL read string makes UnitRightLevelOf ignore the row,
// while an empty one counts as a row without rights.
std::optional<QByteArray> bytesOrNull(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    return v.toByteArray();
}

}  // namespace

QByteArray RightsXor(const QByteArray& a, const QByteArray& b)
{
    return bytewise(a, b, [](unsigned x, unsigned y) { return x ^ y; });
}

QByteArray RightsOr(const QByteArray& a, const QByteArray& b)
{
    return bytewise(a, b, [](unsigned x, unsigned y) { return x | y; });
}

QByteArray RightsAnd(const QByteArray& a, const QByteArray& b)
{
    return bytewise(a, b, [](unsigned x, unsigned y) { return x & y; });
}

QByteArray RightsNot(const QByteArray& a)
{
    QByteArray out = a;
    for (char& c : out) c = char(~static_cast<unsigned char>(c));
    return out;
}

TRightLevel LevelFromBits(int typU, bool read, bool write)
{
    // Kinds 2 and 3 turn the level into rlYes when their own bit is set; the other bit alone
    // leaves rlRead or rlWrite, which YesGranted refuses. For kind 3, read and write give rlYes,
    // but read alone gives rlRead.
    TRightLevel level = read && write ? rlReadWrite : read ? rlRead : write ? rlWrite : rlNone;
    switch (typU) {
    case 0:
        return rlGroup;
    case 2:  // yes/no kept in the read bit
        return (level == rlRead || level == rlReadWrite) ? rlYes : level;
    case 3:  // yes/no kept in the write bit
        return (level == rlWrite || level == rlReadWrite) ? rlYes : level;
    default:
        return level;
    }
}

TRightLevel RightLevelOf(const TRightEntry& entry, const TRightStrings& s)
{
    const int bit = entry.bitPoz;
    // Inequality of two booleans is their XOR. A user bit set over a set profile bit takes the
    // right away, and with no profile string the user's own bit decides.
    const bool read = TestRightsBit(s.userRead, bit) != TestRightsBit(s.profileRead, bit);
    const bool write = TestRightsBit(s.userWrite, bit) != TestRightsBit(s.profileWrite, bit);
    return LevelFromBits(entry.typU, read, write);
}

TRightLevel UnitRightLevelOf(TRightLevel allUnits, const std::optional<QByteArray>& unitRead,
                             const std::optional<QByteArray>& unitWrite)
{
    if (!unitRead) return allUnits;
    TRightLevel unit = rlNone;
    // The write bit counts only together with the read bit; write alone leaves rlNone.
    if (TestRightsBit(*unitRead, kUnitBit))
        unit = unitWrite && TestRightsBit(*unitWrite, kUnitBit) ? rlReadWrite : rlRead;
    // Relies on the numeric order of TRightLevel. With allUnits at rlRead (3) a read and write row
    // gives 5; with allUnits at 5 a read-only row (3) still gives 5.
    return std::max(unit, allUnits);
}

TUnitListScope UnitListScopeOf(TRightLevel allUnits, TRightLevel writableUnitsOnly)
{
    // The restriction applies at rlYes alone. If allUnits is rlRead, the scope is Every without
    // the restriction and Writable with it.
    if (!YesGranted(writableUnitsOnly)) return AllUnitsGranted(allUnits) ? TUnitListScope::Every : TUnitListScope::Readable;
    return WriteGranted(allUnits) ? TUnitListScope::Every : TUnitListScope::Writable;
}

TUnitListScope UnitListScope(TRights* rights)
{
    if (!rights) return TUnitListScope::Every;
    return UnitListScopeOf(rights->GetRightLevel(kAllUnitsRight), rights->GetRightLevel(kWritableUnitsOnlyRight));
}

bool UnitInScope(TUnitListScope scope, TRightLevel unitLevel)
{
    switch (scope) {
    case TUnitListScope::Every: return true;
    case TUnitListScope::Readable: return unitLevel > rlNone;
    case TUnitListScope::Writable: return WriteGranted(unitLevel);
    }
    return false;
}

QString UnitScopeRightsColumn(TUnitListScope scope)
{
    return scope == TUnitListScope::Writable ? QStringLiteral("RIGHTS_W") : QStringLiteral("RIGHTS_R");
}

TRights::TRights(db::Connection& db) : db_(db) {}

const TRightEntry* TRights::findEntry(const QString& code)
{
    // The rows are gathered in a local hash and moved in at the end, so a query that throws leaves
    // the catalogue unset and the next check reads it again. The returned pointer leads into this
    // hash and is valid until ResetCatalogue.
    if (!catalogue_) {
        QHash<QString, TRightEntry> entries;
        db::Statement s(db_, QStringLiteral("SELECT KOD_POZ, BIT_POZ, TYP_U FROM S_SEC_MENU WHERE KOD_POZ IS NOT NULL"));
        s.execute();
        while (s.next()) entries.insert(s.value(0).toString(), TRightEntry{s.value(1).toInt(), s.value(2).toInt()});
        s.close();
        catalogue_ = std::move(entries);
    }
    const auto it = catalogue_->constFind(code);
    return it == catalogue_->constEnd() ? nullptr : &*it;
}

TRightStrings TRights::readStrings(int userId)
{
    // Only the strings: the account's password columns stay in the database.
    db::Statement s(db_, QStringLiteral(
        "SELECT R.RIGHTS_R, R.RIGHTS_W, P.RIGHTS_R AS RIGHTS_R_1, P.RIGHTS_W AS RIGHTS_W_1 FROM USER_ U"
        " LEFT JOIN S_SEC_R R ON R.ID_SYS = 1 AND R.USERID = U.ID AND R.HIST = 0 AND R.TYP = 0"
        " LEFT JOIN S_SEC_R P ON P.ID_SYS = 1 AND P.USERID = U.GRUPA AND P.HIST = 0 AND P.TYP = 0"
        " WHERE U.ID = :ID"));
    s.bind(QStringLiteral("ID"), userId);
    s.execute();
    TRightStrings out;
    // An unknown user leaves all four strings null, and a user without a profile leaves the
    // profile pair null; TestRightsBit reads both as clear bits.
    if (s.next()) {
        out.userRead = s.value(0).toByteArray();
        out.userWrite = s.value(1).toByteArray();
        out.profileRead = s.value(2).toByteArray();
        out.profileWrite = s.value(3).toByteArray();
    }
    s.close();
    return out;
}

TRightLevel TRights::GetRightLevel(const QString& code, int userId)
{
    const TRightEntry* entry = findEntry(code);
    // This test precedes the one for unknown codes; in the other order a code missing from the
    // catalogue would be granted with nobody signed in.
    if (userId == 0 && !open_) return entry && entry->typU == 0 ? rlGroup : rlNone;
    if (!entry) return rlYes;
    return RightLevelOf(*entry, userId == 0 ? strings_ : readStrings(userId));
}

TRightLevel TRights::GetUnitRightLevel(int unitId, int userId)
{
    const TRightLevel allUnits = GetRightLevel(kAllUnitsRight, userId);
    const int user = userId != 0 ? userId : SignedInUserId();
    // With no user there is no unit row to look for, and GetRightLevel has already answered for
    // the signed-out state.
    if (user == 0) return allUnits;
    db::Statement s(db_, QStringLiteral("SELECT RIGHTS_R, RIGHTS_W FROM S_SEC_R"
                                        " WHERE ID_SYS = 1 AND USERID = :U AND HIST = 0 AND TYP = 1 AND ID_POZ = :JB"));
    s.bind(QStringLiteral("U"), user);
    s.bind(QStringLiteral("JB"), unitId);
    s.execute();
    std::optional<QByteArray> read, write;
    if (s.next()) {
        read = bytesOrNull(s.value(0));
        write = bytesOrNull(s.value(1));
    }
    s.close();
    return UnitRightLevelOf(allUnits, read, write);
}

TRightLevel TUnitRights::Level(int unitId) const
{
    const auto it = rows_.constFind(unitId);
    // A unit without a row gets the same answer as one whose read string is NULL.
    return it == rows_.cend() ? allUnits_ : UnitRightLevelOf(allUnits_, it->read, it->write);
}

TUnitRights TRights::ReadUnitRights(int userId)
{
    const TRightLevel allUnits = GetRightLevel(kAllUnitsRight, userId);
    const int user = userId != 0 ? userId : SignedInUserId();
    if (user == 0) return TUnitRights(allUnits);
    db::Statement s(db_, QStringLiteral("SELECT ID_POZ, RIGHTS_R, RIGHTS_W FROM S_SEC_R"
                                        " WHERE ID_SYS = 1 AND USERID = :U AND HIST = 0 AND TYP = 1"));
    s.bind(QStringLiteral("U"), user);
    s.execute();
    QHash<int, TUnitRights::Strings> rows;
    while (s.next()) rows.insert(s.value(0).toInt(), {bytesOrNull(s.value(1)), bytesOrNull(s.value(2))});
    s.close();
    return TUnitRights(allUnits, std::move(rows));
}

void TRights::OpenUserRights(int userId)
{
    // Closing first and setting open_ last means that a missing account or a failing query leaves
    // nobody signed in, never the former user's rights.
    CloseUserRights();
    const QVariant exists = db_.scalar(QStringLiteral("SELECT ID FROM USER_ WHERE ID = :ID"), {{QStringLiteral("ID"), userId}});
    if (exists.isNull()) return;
    strings_ = readStrings(userId);
    userId_ = userId;
    open_ = true;
}

void TRights::CloseUserRights()
{
    open_ = false;
    userId_ = 0;
    strings_ = {};
}

bool TRights::ServiceFunctionsAllowed(bool serviceMode)
{
    // If the catalogue lacks the operators code, GetRightLevel gives rlYes, which is not
    // rlReadWrite, so service functions stay refused.
    return serviceMode && GetRightLevel(kOperatorsRight) == rlReadWrite;
}

QVariant GetUserIdByLogin(db::Connection& db, const QString& login)
{
    const db::SqlResult r = QueryValue(db, QStringLiteral("SELECT ID AS wartosc FROM USER_ WHERE USERID = :LOGIN"),
                                       {{QStringLiteral("LOGIN"), login}});
    // A caller must test isNull() before toInt(), since a null variant also converts to 0.
    if (!r.ok()) return 0;
    return r.value;
}

}  // namespace tarvo::core
