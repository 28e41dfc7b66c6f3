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
};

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
void SetDefaultRights(UpgradeContext& ctx, int first, int last);
// Every user's and profile's bits of entry `dest` become those of entry `src`.
void CloneRightsBit(UpgradeContext& ctx, int dest, int src);

}  // namespace tarvo::core
