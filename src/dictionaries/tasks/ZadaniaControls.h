#pragma once
// What the task window's controls show and allow, as one plain function over the facts the window
// gathers (its mode, the user's rights, the filters, the current row). The window only applies
// the answer, so that a table of cases pins every rule without widgets.

#include <QString>

namespace tarvo::dictionaries {

struct TZadaniaFacts {
    int mode = 0;               // 0 dictionary, 1-4 from the unit plan, 5 after "Nowa wersja"
    int year = 0;               // the current budget year
    bool sZad = false;          // S_Zad at read-write (5)
    bool sZadO = false;         // S_ZadO granted (2)
    bool parents = false;       // "Zadania Nadrzędne" listed
    bool financial = false;     // "Finansowe (przychody/rozchody)"
    int flowFilter = 0;         // 0 "-- wszystkie --", 1 its first item, 2 its second
    bool kindFilterAll = true;  // kind filter on "-- wszystkie --"
    bool partFilterAll = true;  // part filter on "-- wszystkie --"
    bool unitChosen = false, groupChosen = false, progChosen = false, ueChosen = false;  // filters on "Wybrana"/"Wybrany"
    // The current task row.
    int flowItem = 0;           // flow radio: 0 no value, 1 its first item, 2 its second
    bool rowMaterial = true;    // TYP_RF "R"
    bool inPlan = false;        // ZAPISY above 0
    bool hasSubtasks = false;
    bool hasDisposer = false;   // ID_DYSP set
    bool ueTicked = false;      // "UE" (ID_UE set or ticked)
    bool wpiTicked = false;     // "WPI" (STATUS_WPI 1)
    bool hasTypWpf = false;     // TYP_WPF set
};

struct TZadaniaControls {
    // Multi-year controls by the budget year.
    bool wpiCheckKind = true;   // up to 2010 the "WPI" check box, from 2011 the "Typ WPF" panel
    QString progLabel, wpLabel; // "Program WPI"/"WPI" or "Program WPF"/"WPF"
    // Pages and buttons by the mode.
    bool tasksPage = true;      // the page "Zadania", the yearly-text sub-pages and "Grupy zadań"
    bool saveCancel = false;    // "Zapisz"/"Anuluj" instead of the navigators and the close button
    bool materialTexts = true;  // "Stan formalno-prawny" and "Dok. techniczna"
    bool subtasksPage = false;  // "Podrzędne"
    // Rights.
    bool editing = true;        // the editing navigator, editors, pick buttons, radios, dates, "Nowa wersja"...
    bool texts = true;          // OPIS, CEL and the five yearly texts
    bool groupListActions = true;  // double click and Enter of the two group lists
    // Parent or level-1 tasks.
    bool levelOne = true;       // "Nowa wersja", the parent, unit, part, group, programme, WPI, WPF and EU controls
    bool unitFilter = true, partFilter = true, groupFilter = true;
    bool kindFilter = true, kindFilterEnabled = false;
    bool wpiFilter = true, ueFilter = true;  // the programme ("WPI") and EU filters
    // The current row.
    bool ueCheck = true;        // "UE"
    bool prog = false;          // the programme editor with the "WPI" check box or the "Typ WPF" panel
    bool kind = false;          // the kind radio
    bool codeReadOnly = false;  // the code edit, the unit editor and the kind radio read-only, unit pick disabled
    bool flowReadOnly = false;
    bool flowRadio = true, kindRadio = true, partRadio = true;    // enabled
    bool unitEditor = true, groupEditor = true, progEditor = true, ueEditor = true;  // enabled
    bool account = false;       // the account label and edit
};

TZadaniaControls ZadaniaControls(const TZadaniaFacts& f);

}  // namespace tarvo::dictionaries
