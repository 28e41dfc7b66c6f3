#pragma once
// The built-in catalogue of rightable functions and the operations through which the schema
// upgrade writes it into S_SEC_MENU and gives users and profiles default bits for new entries.

#include <QByteArray>
#include <QString>
#include <vector>

namespace tarvo::core {

class UpgradeContext;

struct SecMenuEntry {
    int idMenu;
    int parent;     // ID_MENU of the parent entry, 0 for a top group
    int typU;       // 0 group, 1 read/write, 2 yes/no in the read bit, 3 yes/no in the write bit
    int typ;        // 0 standard, 1 works across units
    int bitPoz;     // bit in RIGHTS_R/RIGHTS_W, never a multiple of 8
    const char* kodPoz;
    const char* nazwa;   // without its indentation
    const char* uwagiD;  // trimmed
    int defaultRead;
    int defaultWrite;
    // A yes/no entry kept in the write bit that only opens a window which reads, or whose writing
    // other rights govern: its write bit grants no writing.
    bool opensOnly = false;
};

// Whether the entry's write bit lets its holder write: the write bit of a read-and-write entry, and
// a yes/no entry kept in the write bit unless it only opens a window.
bool WriteBitWrites(const SecMenuEntry& e);

// The rights profiles the upgrade seeds (0.40), with their ten-byte strings in hexadecimal.
struct SeededProfile {
    const char* login;
    const char* position;
    const char* read;
    const char* write;
};
const std::vector<SeededProfile>& SeededProfiles();
// The catalogue entries that existed when the profiles were seeded (1 to this one).
inline constexpr int kEntriesAtProfileSeed = 52;

// Entry n of the catalogue is element n - 1.
const std::vector<SecMenuEntry>& RightsCatalogue();
const SecMenuEntry& CatalogueEntry(int entry);  // throws std::out_of_range
// Depth below the top groups (0 for a top group).
int CatalogueLevel(int entry);
// NAZWA as stored: two spaces per level; UWAGI_D as stored (indented like NAZWA from entry 55 on).
QString CatalogueNazwa(int entry);
QString CatalogueUwagiD(int entry);

// Bit strings: bit n lies in byte n / 8 under the mask 0x80 >> (n % 8).
bool TestRightsBit(const QByteArray& rights, int bit);
void SetRightsBit(QByteArray& rights, int bit, bool on);
// A stored string of exactly `length` bytes: cut or filled with 0x80, marker bit set in every byte.
QByteArray FitRights(const QByteArray& rights, int length);

// The seeding operations over entries first..last (nothing when last < first). Each ends with a
// commit. Statements are tolerant, as the chain's seeds are.
void InsertSecMenuRows(UpgradeContext& ctx, int first, int last);
void UpdateSecMenuRows(UpgradeContext& ctx, int first, int last);
// Users get each entry's defaults; a profile gets the default write bit of an entry whose write bit
// writes only when it already writes through some other entry: a read-only profile stays so.
void SetDefaultRights(UpgradeContext& ctx, int first, int last);
// The seeded profiles that write through no entry they were seeded with lose the write bits that
// later entries' defaults gave them (the repair of databases upgraded before that rule).
void RepairReadOnlyProfiles(UpgradeContext& ctx);
// Every user's and profile's bits of entry `dest` become those of entry `src`.
void CloneRightsBit(UpgradeContext& ctx, int dest, int src);

}  // namespace tarvo::core
