#pragma once
// The print options of the organ budget's "Raporty i wydruki" tab as plain values: the fourteen
// report kinds, which option controls each kind shows, the detail levels, the template list of
// FRM_O.ini and its filter, the header texts, the report variables and the small helpers that
// adapt report statements. Nothing here reads widgets or the database; the tab copies its
// controls into these structures and the driver (BudzetODruk.h) builds on the answers.
//
// A detail level is an index with flags, never a parse of its caption: the captions carry
// trailing blanks and the words overlap ("zadanie" is in both 4 and 10).

#include "organ_budget/SqlLines.h"
#include "unit_budget/print/PrintOptions.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <vector>

namespace tarvo::organ_budget {

// ---- Report kinds ----
enum TBudzetOReportKind {
    rkDochodyKlas = 0,
    rkDochodyPar = 1,
    rkWydatkiKlas = 2,
    rkWydatkiPar = 3,
    rkPrzychodyRozchody = 4,
    rkZadania = 5,
    rkJednostki = 6,
    rkWPI = 7,
    rkDochodyJedKlas = 8,
    rkWydatkiJedKlas = 9,
    rkDWJedKlas = 10,
    rkDWJedPar = 11,
    rkDWKlas = 12,
    rkZadaniaInw = 13,
};
inline constexpr int kReportKindCount = 14;

// The option page a kind opens.
enum class TOptionPage { None, Dochody, Wydatki, Zadania, Parametry };

struct TReportKindInfo {
    QString caption;
    QString flows;
    TOptionPage page = TOptionPage::None;
};
// The kinds by item index of "Wydruk:".
const TReportKindInfo& ReportKindInfo(int kind);
QStringList ReportKindCaptions();
// The flows the driver sets at a print: the table's, but "D S" for kind 8.
QString PrintFlows(int kind);

// ---- Option controls ----
struct TKindFacts {
    int kind = 0;
    QString typSpr;      // the current resolution's TYPSPR
    int podtyp = 0;      // its PODTYP
    QString typJst;      // "M": a city with county rights
    QString param;       // the current template's letters (kind 12 and the template panel)
};
struct TOptionVisibility {
    bool ubRok = false;           // "uwzględnij dane z ub.roku"
    bool ukryjZerowe = false;     // "ukryj pozycje zerowe"
    bool levelBand = false;       // "Poziom klasyfikacji"
    bool drukujPar = false;       // "drukuj paragrafy"
    bool uklWyk = false;          // "układ wykonawczy do uchwały "
    bool wgNadrz = false;         // "wg. jednostki nadrzędnej"
    bool zeStanem = false;        // "ze stanem środków"
    bool pageWybor = false;       // page "Wybór"
    bool pokazPozycje = false;    // "Pokaż pozycje planu"
    bool jednostki = false;       // "Jednostki" ("Wszystkie"/"Tylko ze zmianmi")
    bool rodzajeZadan = false;    // "Pokaż rodzaje zadań:"
    bool wpi = false;             // "uwzględniaj zadania WPI"
    bool czesciBudzetu = false;   // page "Części budżetu"
    bool pageParametry = false;   // page "Parametry" (paragraph-group lists)
    bool wydatkiLists = false;    // page "Wydatki" of the lists, income lists 2 and 3
    TOptionPage page = TOptionPage::None;  // the kind's own option page, shown and activated
};
TOptionVisibility OptionVisibility(const TKindFacts& f);
// "wg. jednostki nadrzędnej" is offered for the kind.
bool ParentUnitOffered(int kind);

// ---- Detail levels ("Poziom klasyfikacji") ----
struct TDetailLevel {
    QString text;
    bool chapter = false, paragraph = false, task = false, group = false;
};
// Items 0 to 10; 11 once the window is shown, 12 in service mode too.
std::vector<TDetailLevel> DetailLevels(bool shown, bool serviceMode);
// The level of an index (item 1 when out of range).
TDetailLevel DetailLevel(int index);
// "Drukuj zadania standardowe" and "Drukuj zadania nieokreślone (jako inne)" follow the task flag.
inline bool TaskOptionsShown(int level) { return DetailLevel(level).task; }

// ---- Template list (FRM_O.ini) ----
struct TFmtRow {
    int idPos = 0;
    int lp = 0;
    QString fmt;    // file name without ".fr3", at most 50
    QString opis;   // at most 120
    QString param;  // at most 15
};
struct TFrmO {
    std::vector<TFmtRow> rows;
    std::map<int, QString> nag0;  // kind -> first line of the default header part 1
    QString roboczy;              // section "Roboczy", entry "Frf0": the working print's file
};
// Sections "F" + n for a 'PB' resolution, "zF" + n for a 'KP' one, none for other kinds; a
// missing file gives an empty list.
TFrmO ReadFrmO(const QString& iniPath, const QString& typSpr);
// The template filter: the kind, "U" exactly while the executive layout is ticked, no "M"
// outside a city with county rights, never "-".
bool FmtListed(const TFmtRow& row, int kind, bool uklWyk, const QString& typJst);
std::vector<TFmtRow> ListedFmts(const TFrmO& list, int kind, bool uklWyk, const QString& typJst);

// What the current template switches on the tab.
struct TFmtEffects {
    bool parametryFormatki = false;  // panel "Parametry formatki" ("1")
    bool grosze = false;             // "w groszach" ("g")
    bool pageParametry = false;      // kind 12: page "Parametry" ("D")
};
TFmtEffects FmtEffects(const QString& param, int kind);

// ---- Header texts ----
// "Załącznik nr _ " / "do uchwały|zarządzenia|wniosku nr <NR_U>" / "z dnia <DATA_U>".
QString DefaultNag0(int podtyp, const QString& nrU, const QString& dataUText);
// Replaces the first line of a text.
QString ReplaceFirstLine(const QString& text, const QString& line);
inline const QStringList& NagFields()
{
    static const QStringList f = {QStringLiteral("Nag0"), QStringLiteral("Nag1"), QStringLiteral("Nag2"), QStringLiteral("Nag0f")};
    return f;
}
// KOD_STD ("Nag0_1") and NAZWA_STD of a stored standard text.
QString StdTextCode(const QString& field, int version);
QString StdTextName(const QString& field, int version);
// "<NR_U>" and "<DATA_U>" (the resolution's DATA_UOD as a short date).
QString ReplaceNagPlaceholders(const QString& text, const QString& nrU, const QDate& dataUod);
QString ShortDate(const QDate& d);

// ---- Paragraph-group lists ----
// The six lists by name ("GrPD", "GrPDa", "GrPDb", "GrPW", "GrPWa", "GrPWb").
const QStringList& GrPListNames();
// ", " + value appended, a leading comma turned into a blank (" 12, 34").
void AppendListItem(QString& list, const QString& value);
struct TGrPList {
    QString codes;
    QString ids;
};
class TGrPLists {
public:
    // Sets the codes and ids of a list; names other than the six do nothing (false).
    bool SetGrPDLists(const QString& name, const QString& codes, const QString& ids);
    const TGrPList& List(const QString& name) const;
    // "przypisz": the marked rows' codes and ids in the order of marking, or the current row alone.
    bool Assign(const QString& buttonName, const QStringList& markedCodes, const QStringList& markedIds,
                const QString& currentCode, const QString& currentId);
    // Delete in an edit box: the list of the box ("edGrPD" gives "GrPD") is cleared.
    bool ClearByEdit(const QString& editName);

private:
    std::map<QString, TGrPList> lists_;
};
// An id list as stored or shown ("12, 15"): the integers in it; every other token is dropped.
std::vector<int> ParseIdList(const QString& text);

// The paragraph-group list while kinds 6 and 12 are chosen: the flow of the active side ("D" on
// "Dochody", "W" on "Wydatki") and validity years covering the budget year (four-character texts).
bool ParGroupShownForUnits(const QString& przeplyw, const QString& rokOd, const QString& rokDo, bool incomePage,
                           const QString& rokb);

// ---- Report variables ----
struct TBudzetOPrintControls {
    QString parFrf;
    QString przeplyw;
    bool grosze = false;
    bool ukryjPozZerowe = true;
    bool drukujKodZ = false;
    bool drukujPar = true;
    bool uklWyk = false;
    bool drukZadPuste = false;
    bool pgFtIsText = false;
    unit_budget::TPageNumberOptions pages{true, 0, 0, 2};
    std::map<QString, QString> grPLists;  // name -> ids
    int pokazPozycje = 0;                 // 0 "Zmienione", 1 "Wszystkie "
    int poziomK = 1;
    bool drukZadStd = false;              // "Drukuj zadania standardowe"
    bool pokazZadStd = false;             // "pokaż zadania standardowe" (page "Zadania")
    QString prefixStdM, prefixStdB;
    int typJed = 0;                       // 0 "Wszystkie", 1 "Wybrane"
    QString poziom = QStringLiteral("P"); // the plan page's level letter
    QString typJst;
    bool czescGminna = true, czescPowiatowa = true;
    bool isSumZad = false;
    bool isSumGrP = true;
    int kind = 0;
    int grupaZDochody = 0, grupaZWydatki = 0, rodzajeZadan = 0;  // "Pokaż: " and "Pokaż rodzaje zadań:"
};
// Every variable the organ print answers; TypPG and IsGrupaZ are absent where they stay unset.
QVariantMap BudzetOPrintVariables(const TBudzetOPrintControls& c);

// ---- Statement helpers ----
// The comparison year: ROKB with "2" in the letters, else ROKB - 1 (as text).
QString ComparisonYear(const QString& rokb, const QString& param);
// Task level: "Z" in the letters or the detail level 10 or 11.
bool IsTaskLevel(const QString& param, int level);
// Puts `text` as the second line of each statement.
void InsertPoZColumns(const std::vector<TSqlLines*>& statements, const QString& text);
// Without the chapter level: "poz.ROZDZIAL," leaves the lines before the first FROM line and
// every GROUP line; ";ROZDZIAL" leaves the key lists. Nothing with the chapter level.
void DropChapterLevel(bool noChapter, TSqlLines& sql, QString& masterFields, QString& linkFields);
// The paragraph-group condition on the alias poz, the ids bound as parameters; empty for no ids.
TBoundList ParGroupCondition(const std::vector<int>& ids, const QString& prefix = QStringLiteral("GRPAR"));
// ORDER BY lines of the position statement: upper-cased and without "POZ.ROZDZIAL, " (no
// chapter) or "ZAD.KOD_Z, " (no task); a final "ZAD.KOD_Z " without comma stays.
void TrimOrderBy(TSqlLines& sql, bool dropChapter, bool dropTask);
// Copies every line without "GROUP" (any case).
TSqlLines WithoutGroupLines(const TSqlLines& sql);

// ---- Print dates ("?") ----
struct TParDr {
    QDate dataStan, dataUchwB, dataProj, dataWykUbR, dataWykNaDz, dataPWyk;
    int idWykUbR = 0, idWykNaDz = 0, idPWyk = 0;
};
QStringList PrintDateLines(const TParDr& p);

}  // namespace tarvo::organ_budget
