#pragma once
// The rules of the resolutions window as plain functions over plain facts: which document types a
// new resolution of the year may take, its kind, the type list of the description page and the
// state of the window's controls. The window only shows the answers.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace tarvo::organ_budget {

// The window's two lists: the budget resolutions ('PB'/'KP') and the multi-year ones ('PW'/'KW').
enum TUchwalyMode : int { umBudget = 0, umForecast = 1 };

// What the year already holds among the resolutions of the window's kind group.
struct TUchwalyYearFacts {
    int budget = 0;        // type 0
    int project = 0;       // type 8
    int corrections = 0;   // own change kind ('KP' / 'KW') of a type other than 1
};
struct TAllowedTypes {
    std::vector<int> types;
    int defaultType = 8;
    QString label;         // the kind shown beside the band
};
TAllowedTypes AllowedTypes(const TUchwalyYearFacts& facts, int mode);

// 'PB'/'PW' for types 0 and 8, 'KP'/'KW' for every other type.
QString KindFor(int podtyp, int mode);
// The type list of the description page for a current type: 2, 3, 9 for any of them, else that type.
std::vector<int> OpisTypes(int podtyp);

// "data wejścia w życie" after "z dnia" changed: an empty one takes the new date, a set one stays.
QDate DataUodAfterDataU(const QDate& dataU, const QDate& dataUod);

// The columns of the resolution grids with their captions; the order page adds "Kolejność".
QStringList UchwalyGridFields(bool withOrder);
QStringList UchwalyGridCaptions(bool withOrder);

// What the controls show for the current resolution.
struct TUchwalyFacts {
    bool adopted = false;  // STATUS 9
    bool empty = true;     // the list has no rows
    bool editor = false;   // P_Uchw at level 5
    bool adopter = false;  // P_U1 at level 2
};
struct TUchwalyButtons {
    bool newBand = false;
    bool kasuj = false;
    bool zatwierdz = false;
    bool opis = false;     // "Zapisz do bazy", "Edytuj", the description's editors
    bool uwagi = false;
};
TUchwalyButtons UchwalyButtons(const TUchwalyFacts& f);

}  // namespace tarvo::organ_budget
