#pragma once
// The decisions of the expected-execution window without its widgets: the texts of each window
// kind, the new document's type and unit types, the page the window opens on for a unit, and
// which buttons are shown and enabled for the document, the unit document, the page and the
// user's rights.

#include <QString>
#include <QStringList>

namespace tarvo::execution {

enum TPWykPage : int { ppWykonanie = 0, ppJednostkowe = 1, ppDochodyWydatki = 2, ppPrzychodyRozchody = 3 };

struct TPWykKindTexts {
    QString caption;      // window caption and header title
    QString band;         // the new-document band
    QString approve;      // the approve button
    QString page1, page2;
    QString valueColumn;  // title of WARTOSC in the position grids
};
TPWykKindTexts PWykKindTexts(int windowKind);

// Items of the panel "Typ" of window kind 1 (empty for the others).
QStringList PWykTypItems(int windowKind);
// TYP_WYK of a new document: 1 for kind 0, 4 for kind 2; for kind 1 the chosen item of the
// fixed list (0 "Wykonanie Rzeczywiste" → 2, 1 "Wykonanie Roczne" → 3).
int PWykTypFor(int windowKind, int typItem);

// The unit types picked for initialisation: " A, B, " → ",A,B,".
QString NormaliseUnitTypes(const QString& chosen);
// Whether a unit's type is one of the normalised list (whole types: "AB" is not "A").
bool UnitTypePicked(const QString& normalised, const QString& typJb);
// A double click on a type: adds " type, " or removes " type," when it is there.
void ToggleUnitType(QString& chosen, const QString& typJb);

// Where the window opens for a unit: the page, the flow item chosen there and the warning.
struct TPWykLanding {
    int page = ppWykonanie;
    int flowItem = 0;
    QString warning;
};
inline const QString kNoExecutions = QStringLiteral("Brak przewidywanych wykonań!");
inline const QString kNoUnitInExecution = QStringLiteral("Brak jednostki w przewidywanym wykonaniu!");
TPWykLanding PWykLandingFor(bool hasDocument, bool unitFound, const QString& flow);

// The rights of the changes of expected execution, asked alike by the window's commands and by the
// import that makes the same change: a document approved ("Zatwierdź wykonanie"), which approves
// every unit part of it; a unit part approved on its own; a unit part made final ("Wersja
// ostateczna") or taken back ("Cofnij ostateczna"); the amounts of the positions edited.
inline const QString kPWykApproveRight = QStringLiteral("R_PWz");
inline const QString kPWykApprovePartRight = QStringLiteral("R_PWzj");
inline const QString kPWykFinalRight = QStringLiteral("R_PWoj");
inline const QString kPWykEditRight = QStringLiteral("R_PWe");

// Whether the positions of a unit part take changes, by its status and its document's: a working
// part of a document not approved does; a final part does once its final status is taken back
// (kPWykFinalRight); an approved part, or any part of an approved document, never does (only the
// service reset opens them again).
enum class TPWykPartState { Writable, Final, Closed };
TPWykPartState PWykPartState(int documentStatus, int partStatus);
// The right that gives a unit part (`document` false) or a document its status: the approval's
// rights for 9, kPWykFinalRight for a final unit part; none for a working one.
QString PWykStatusRight(int status, bool document);
// Approving the document approves every unit part of it: the operator needs the approval right and
// the right to write every unit that has a part in it.
bool PWykMayApproveDocument(bool approveRight, bool allUnitsWritable);

// The levels of the rights codes that gate buttons (true: the level is not "none"), and whether
// the user writes expected execution at all (R_PW at read and write): without it the window only
// shows, its remarks too.
struct TPWykRights {
    bool R_PWn = true, R_PWz = true, R_PWnj = true, R_PWoj = true, R_PWuj = true, R_PWe = true;
    bool R_PWwrite = true;
};

struct TPWykFacts {
    int windowKind = 0;
    int page = ppWykonanie;
    bool hasDocuments = false;
    int docStatus = 1;
    int docTyp = 1;
    bool hasUnitDocuments = false;
    int unitStatus = 1;
    bool pageHasRows = false;
    bool incomeChosen = true;  // "Dochody" on "Dochody/Wydatki"
    bool noInit = false;       // "Bez inicjowania jednostek"
    TPWykRights rights;
    // The user may change the current unit document's unit (its unit level is 5), and every
    // unit that has a document in the current document.
    bool unitWritable = true;
    bool allUnitsWritable = true;
};

struct TPWykButtons {
    bool dodajDoc = true;          // "Dodaj" of the new-document band
    bool szacowanieBand = false;   // "Szacowanie " of the band
    bool approve = false;
    bool uwagiReadOnly = true;
    bool drukujVisible = false, drukujEnabled = false;
    bool nowe = false, ostateczna = false, cofnij = false, usun = false;
    bool szacowanieUnit = false;   // "Szacowanie " of the add panel
    bool przeliczDWVisible = false, przeliczDW = false, zapiszDW = false;
    bool dodajPozVisible = false, dodajPoz = false;
    bool przeliczPRVisible = false, przeliczPR = false, zapiszPR = false;
    bool positionsEditable = false;  // the amounts of the positions grids take typing
    bool uwagiJReadOnly = true;      // the unit document's remarks
};
// The rules of each page, then the rights (a gated button only when its rule and its right allow).
TPWykButtons PWykButtons(const TPWykFacts& f);

}  // namespace tarvo::execution
