#pragma once
// The structural-funds classification's rules as plain functions over plain facts: the tree
// index, the checks and defaults of an item and a category before they are written, the
// voivodeship list of an item and the colours of a row. The data module and the window only
// apply their answers.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tarvo::multiyear {

inline const QString kKlasUESelfParent = QStringLiteral("Pozycja nie może należeć sama do siebie!");
inline const QString kKlasUENoKod = QStringLiteral("Należy wypełnić kod pozycji!");
inline const QString kKlasUENoParent = QStringLiteral("Należy podać pozycję nadrzędną dla danej pozycji!");
inline const QString kKlasUENoLevel = QStringLiteral("Należy podać nazwę poziomu pozycji!");
inline const QString kKlasUEDates = QStringLiteral("Data od nie może być późniejsza niż data do!");
// The parent chosen for an item was deleted on another workstation after the list was read.
inline const QString kKlasUEParentGone =
    QStringLiteral("Wybrana pozycja nadrzędna już nie istnieje (usunął ją inny użytkownik). Wybierz inną pozycję nadrzędną.");
inline const QString kPoziomNoKod = QStringLiteral("Należy wypełnić kod poziomu!");
inline const QString kKategoriaNoKod = QStringLiteral("Należy wypełnić kod kategorii!");
inline const QString kWojNoneTicked = QStringLiteral("Należy wybrać przynajmniej jedno województwo!");
inline const QString kNoParentFound = QStringLiteral("Nie udało się znaleźć pozycji nadrzędnej.");
inline const QString kKlasUEUsed = QStringLiteral("Pozycja użyta w programach UE");
inline const QString kPoziomUsed = QStringLiteral("Poziom użyty w klasyfikacji");
inline const QString kKategoriaUsed = QStringLiteral("Kategoria użyta w programach UE");
inline const QString kKlasUEDeleteQuestion =
    QStringLiteral("Czasami zamiast usuwać pozycję, wystarczy zmienić jej datę ważności.\nCzy na pewno usunąć tę pozycję?");
inline const QString kIndexFailed = QStringLiteral("!!!");

const QDate kKlasUEDefaultFrom(2014, 1, 1);
const QDate kKategoriaDefaultFrom(2004, 1, 1);
const QDate kOpenEnd(2080, 12, 31);

// ---- The tree index ----
// An item's index: its parent's index + " " + code + " " + id, or code + " " + id without a
// parent's entry. Sorting by it puts each item after its ancestors, siblings by code, then id.
QString IndexEntry(const QString* parentIndex, const QString& kod, int id);
// The code an item's entry holds (the entry made by IndexEntry for `id`, under `parentIndex` when
// it continues that one); empty for an entry that could not be made.
QString EntryCode(const QString& entry, const QString* parentIndex, int id);

struct TKlasUEIndexRow {
    int id = 0;
    QString kod;
    int parent = 0;
};
struct TKlasUEIndexEntry {
    int id = 0;
    int parent = 0;
    QString index;
    int under = -1;  // the position of the entry this one's index continues; -1 when indexed alone
};
// Depth by depth (1, 2, ...) through `rowsAtDepth` until a depth has no items; an item whose
// parent has no entry is indexed as a root would be, "!!!" when its entry cannot be made.
std::vector<TKlasUEIndexEntry> BuildTreeIndex(const std::function<std::vector<TKlasUEIndexRow>(int depth)>& rowsAtDepth);
// The place of each entry in index order (0, 1, ...), equal texts one place: sorting rows by it
// gives the order sorting them by the texts gives (texts compared character by character, case
// counting), without comparing texts again at every sort.
std::vector<int> TreePositions(const std::vector<const QString*>& indexes);
// The same places for the entries BuildTreeIndex gives, found by walking the tree they form
// (each entry's items after it, siblings by their own part of the text) and checked against
// their texts, which are then compared only with their neighbours; where the walk's order is not
// the texts' order (codes holding blanks or control characters) the texts are sorted.
std::vector<int> TreePositions(const std::vector<TKlasUEIndexEntry>& entries);

// ---- An item before it is written ----
struct TKlasUEParent {
    int poziom = 0;
    QDate dataOd, dataDo;
};
struct TKlasUEItem {
    int id = 0;      // 0 for a new item
    std::optional<int> parent;  // empty when none is chosen; 0 above a root
    QString kod;
    bool hasLevel = false;
    QDate dataOd, dataDo;  // invalid when empty
    int poziom = 0;
};
// Fills the dates and depth from the parent (or the defaults of a root) and gives the refusal's
// text, empty when the item may be written.
QString CheckKlasUE(TKlasUEItem& item, const std::optional<TKlasUEParent>& parent);

struct TKategoria {
    QString kod;
    QDate dataOd, dataDo;
};
QString CheckKategoria(TKategoria& k);
inline QString CheckPoziom(const QString& kod) { return kod.trimmed().isEmpty() ? kPoziomNoKod : QString(); }

// ---- Voivodeships ----
// The codes of a stored list ("02, 14"); empty when the item applies everywhere.
QStringList ParseWojewodztwa(const QString& stored);
// Whether an item with the stored list applies in the voivodeship `wk`.
bool AppliesIn(const QString& stored, const QString& wk);
// What is stored after the ticks changed: nothing (none ticked, the item stays as it was), ""
// when every voivodeship is ticked, else the ticked codes in list order.
std::optional<QString> StoredWojewodztwa(const std::vector<std::pair<QString, bool>>& ticks);

// ---- Row colours ----
enum class TRowColour { Normal, Grey, Silver, Red, Green, Lime };
struct TKlasUERowFacts {
    int poziom = 1;          // 0 for a category (never bold, no voivodeships)
    QDate dataOd, dataDo;
    QString wojewodztwa;     // stored list
    QString ownWk;           // PARAMS.WK
    int year = 0;            // the budget year
    bool highlighted = false;
};
struct TKlasUERowStyle {
    bool bold = false;
    TRowColour background = TRowColour::Normal;
    TRowColour foreground = TRowColour::Normal;
};
TKlasUERowStyle KlasUERowStyle(const TKlasUERowFacts& f);
// The colour values of the system's palette (BGR as stored): grey 8421504, silver 12632256,
// red, green, lime.
unsigned RgbOf(TRowColour c);

// 'd mmm yyyy "o godzinie" h:nn' with Polish month abbreviations.
QString LastModifiedText(const QDateTime& when);

}  // namespace tarvo::multiyear
