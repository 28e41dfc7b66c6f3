#pragma once
// Groups of the first routine of the upgrade chain, shared by its source files.

#include "core/upgrade/SchemaUpgrade.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace tarvo::core {

// Helpers shared by the step groups.
inline QString Utf8(const char* s) { return QString::fromUtf8(s); }
// Column definitions with %TEXT% standing for the text blob of the schema.
inline QString WithText(const char* sql)
{
    return QString::fromLatin1(sql).replace(QLatin1String("%TEXT%"),
                                            QLatin1String("BLOB SUB_TYPE TEXT SEGMENT SIZE 80 CHARACTER SET WIN1250"));
}
// Catalogue entries first..last inserted, then their default bits for users and profiles.
void InsertAndDefault(UpgradeContext& c, int first, int last);
// A table of the exchange's mapping family: its own key, then the same six columns, with its trigger.
void CreateMappingTable(UpgradeContext& c, const QString& table, const QString& key, const QString& pk,
                        const QString& trigger);

// The units view (V_PB_S_JB) as the schema defines it.
QString UnitsView();

// The every-start repairs and steps 0.2 to 0.40, then 0.41 to 0.52, in running order.
std::vector<UpgradeStep> UpgradeSteps020();
std::vector<UpgradeStep> UpgradeSteps041();

// Rows of the structural-funds classification tree, in insert order.
struct KlasUeSeed {
    int depth;            // 1..4
    const char* kod;
    const char* nazwa;
    const char* level;    // KOD of its PB_S_POZ_KLAS_UE row
    const char* wojewodztwa;  // nullptr: empty
    bool firstRoot;       // under 'FUNDUSZE NA LATA 2004-2006'
};
const std::vector<KlasUeSeed>& KlasUeTree();

}  // namespace tarvo::core
