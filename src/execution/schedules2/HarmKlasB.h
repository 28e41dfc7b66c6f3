#pragma once
// The detail level of second-generation schedules (KLAS_B) and the rules every window, query and
// report of that generation reads it by: its eight parts, their texts, the columns they fill,
// select and show, the key plan rows and positions are matched on, the status labels, and the
// plan statement. Plain functions over plain values, so that the whole model is tested by tables.
//
// KLAS_B text comes from the database and from exchange files. It is parsed into known parts
// before anything is built from it: SQL is composed only from the parts' own fixed texts, and a
// level with a token this system does not know counts as not approved.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tarvo::execution {

// Statuses of a schedule version (PB_HARM_WERSJE.STATUS).
enum THarmWersjaStatus : int { hwRobocza = 1, hwArchiwalna = 10, hwZatwierdzona = 20, hwWyslana = 21 };
// Statuses of a detail level (PB_HARM_KLAS_B.STATUS).
enum THarmKlasBStatus : int { hkNiezatwierdzona = 1, hkZatwierdzona = 9, hkBrak = 11 };

// C_STATUS of a version: 20 depends on whether it was sent, 21 on whether it was approved.
QString HarmWersjaStatusLabel(int status, bool wysDateSet, bool zatwDateSet);
// C_STATUS of a level.
QString HarmKlasBStatusLabel(int status);
// C_PRZEPLYW: "dochody", "wydatki", "przychody", "rozchody"; "" for any other letter.
QString HarmPrzeplywLabel(const QString& flow);

// The flows of the second generation in the order of every flow choice.
inline const std::array<QString, 4> THarmFlows = {QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("P"),
                                                  QStringLiteral("R")};
// Index of a flow letter in THarmFlows, -1 when it is none of them.
int HarmFlowIndex(const QString& flow);

// The eight parts of a level in their fixed order.
enum TKlasBPart : int {
    kbDzial = 0,
    kbRozdzial,
    kbGrupaPar,
    kbParagraf,
    kbGrupaZad,
    kbZadanie,
    kbGrupaZf,
    kbZrodloZf,
};
inline constexpr int kKlasBPartCount = 8;
using TKlasBParts = std::array<bool, kKlasBPartCount>;

struct TKlasBPartInfo {
    const char* label;         // check box and list label
    const char* text;          // its text in KLAS_B
    QStringList positionColumns;  // the PB_HARM_POS columns it fills
    QStringList planColumns;      // the plan columns it selects (none for the groups of tasks and sources)
};
const TKlasBPartInfo& KlasBPartInfo(int part);

// The parsed text: the parts, or the first token this system does not know.
struct TKlasBParse {
    TKlasBParts parts{};
    QString unknownToken;  // empty when every token is known
    bool ok() const { return unknownToken.isEmpty(); }
};
// Tokens are separated by ";" (empty ones skipped); "PAR" followed by "PAR4" is one part.
TKlasBParse ParseKlasB(const QString& klasB);
// The texts of the chosen parts in part order (";DZIAL;ROZDZIAL;PAR;PAR4").
QString ComposeKlasB(const TKlasBParts& parts);
// "PRZEPLYW" followed by the level's fields: the key plan rows and positions are named by.
QString KlasBKey(const TKlasBParts& parts);
// The key fields that the plan also has (the groups of tasks and of sources select none):
// plan rows and positions are matched on these.
QStringList KlasBMatchFields(const TKlasBParts& parts);
// C_KLAS_B: the labels of the chosen parts joined by ", ".
QString KlasBLabel(const TKlasBParts& parts);
// The text the levels list shows for a level: its label, or the unknown-token message.
QString KlasBListText(const QString& klasB);
inline const QString kKlasBUnknownToken = QStringLiteral("Nieznany element szczegółowości: ");
// The status a level counts as: a level whose text does not parse is not approved.
int EffectiveKlasBStatus(int status, const QString& klasB);

// Whether the plan is read per financing source (part 7 or 8 chosen).
bool KlasBPerSource(const TKlasBParts& parts);
// The columns the plan statement selects besides the flow and the amount, in part order.
QStringList KlasBPlanColumns(const TKlasBParts& parts);
// The first nine columns of the position grids: DZIAL, ROZDZIAL, LU_GR_PAR, PAR, PAR4, ID_GR_ZAD,
// LU_ZADANIA, ID_GR_ZF, LU_ZF.
inline const std::array<const char*, 9> kHarmGridKeyColumns = {"DZIAL",      "ROZDZIAL",  "LU_GR_PAR", "PAR", "PAR4",
                                                               "ID_GR_ZAD", "LU_ZADANIA", "ID_GR_ZF",  "LU_ZF"};
// Which of those nine columns the level shows.
std::array<bool, 9> KlasBGridColumns(const TKlasBParts& parts);

// The combination rules of the level's check boxes: `parts` as they stand after the user
// clicked `clicked` (its new state included); gives the parts to show and store.
TKlasBParts ApplyKlasBBoxRules(TKlasBParts parts, int clicked);
// Whether a combination is one the box rules can produce (chapter needs section; a group and its
// item never together).
bool KlasBAllowed(const TKlasBParts& parts);

// The plan of one unit and flow at a level: the source procedure chosen by the kind of schedule
// (as of a date: :ROKB and :NA_DZIEN; for a resolution: :ID_UCHWALY), filtered by :PRZEPLYW and
// :ID_JB. Every key column comes out non-null ('' and 0), as positions store them.
struct TPlanStatement {
    QString sql;
    QString procedure;
};
TPlanStatement BuildPlanStatement(const TKlasBParts& parts, bool forResolution);
// Whose plan the statement sums: one unit (:ID_JB), every unit, or the units that a condition on
// PB_S_JB (alias j) names; the condition is the program's own text with its values bound.
struct TPlanUnits {
    enum Kind { One, All, Where } kind = One;
    QString condition;
};
TPlanStatement BuildPlanStatement(const TKlasBParts& parts, bool forResolution, const TPlanUnits& units);

}  // namespace tarvo::execution
