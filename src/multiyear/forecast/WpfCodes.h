#pragma once
// The codes stored in the forecast tables and the texts the version list shows for them: version
// status (PB_WPF_PROG.STATUS), item kind (PB_S_WPF.SUMA) and indicator attribute
// (PB_WPF_PROG_WSK.ATTR). The version tab's status boxes are a plain rule over these facts.

#include <QDate>
#include <QString>

namespace tarvo::multiyear {

enum TWpfStatus : int { wsOpen = 1, wsAdopted = 9, wsArchived = 10, wsRejected = 11 };

// "otwarty", "zatwierdzony", "zweryfikowany", "przyjęty", "archiwalny", "archiwalny-zatwierdzony",
// "archiwalny-zweryfikowany", "odrzucony"; empty for any other code. A verification date wins
// over an approval date.
QString WpfStatusText(int status, const QDate& dataZatw, const QDate& dataWeryf);

enum TWpfItemKind : int {
    wkManual = 1,    // typed, fetched by its formula or projected by its indicators; the only kind stored
    wkSum = 2,       // the sum of its children
    wkComputed = 3,  // a built-in formula over the other items of the year
};

// TWpfIndicatorAttr: a positive value is the ID_WG of the group indicator the value carries.
enum TWpfIndicatorAttr : int {
    waDefault = 0,   // the global default indicator
    waByHand = -1,   // set on the indicators tab
    waFromAmount = -2,  // derived from an amount typed or fetched for the year
    waComputed = -3,    // of a computed item, written by the computation
};
bool IsGroupIndicator(int attr);

// The version tab's boxes "Wszystkie", "robocze", "zatwierdzone", "zweryfikowane", "przyjęte",
// "odrzucone", "archiwalne"; initially the four in the middle are ticked.
struct TWpfStatusFilter {
    bool all = false;
    bool working = true;
    bool approved = true;
    bool verified = true;
    bool adopted = true;
    bool rejected = false;
    bool archived = false;
};
// Whether the list shows a version of these facts under the boxes.
bool WpfVersionShown(const TWpfStatusFilter& filter, int status, const QDate& dataZatw, const QDate& dataWeryf);

// Amounts of a version can be changed while it is open and not approved.
bool WpfVersionEditable(int status, const QDate& dataZatw);

// What the forecast window's buttons and tabs depend on: the current version of the list (none
// when the list is empty), the current forecast resolution (none: status -1) and how many of its
// versions are adopted.
struct TWpfButtonFacts {
    bool hasVersion = false;
    int status = 0;
    QDate dataZatw;
    QDate dataWeryf;
    int resolutionStatus = -1;
    int adoptedVersions = 0;
};
struct TWpfButtonState {
    bool tabs = false;      // "Informacje dodatkowe" and the three forecast tabs
    bool approve = false;   // "Zatwierdź"
    bool verify = false;    // "Weryfikuj (wer. ostat.)"
    bool include = false;   // "Włącz do uchwały"
    bool exclude = false;   // "Usuń z uchwały"
    bool reject = false;    // "Odrzuć"
    bool archive = false;   // "Przenieś do archiwum"
    bool editing = false;   // "Edytuj WPF", the fetch, projection and default buttons, "Zapisz do bazy", the debt box
    bool operator==(const TWpfButtonState&) const = default;
};
TWpfButtonState UpdateWPFButtonStates(const TWpfButtonFacts& facts);

// The horizon typed for a new or changed version: four-digit years, the last from the first to
// 2080. Empty when accepted, else "Rok zakończenia prognozy musi być liczbą z zakresu <od>–2080."
QString CheckForecastYears(const QString& rokOd, const QString& rokDo);

}  // namespace tarvo::multiyear
