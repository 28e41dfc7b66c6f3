/*
 * Keeps the built-in list of rights and carries it into the database during an upgrade. Entries
 * are addressed by their 1-based position, and the upgrade functions take inclusive ranges of such
 * positions. Menu rows go to S_SEC_MENU, from which TRights later learns the bit and kind of a
 * code; the rights go to bit strings in S_SEC_R. Changes to those strings follow one path:
 * readRights brings them to column length, SetRightsBit edits a copy, and writeRights stores it if
 * it differs. The public upgrade functions commit after their loop, not per row.
 */
#include "core/signin/SecMenuCatalog.h"

#include "core/upgrade/SchemaUpgrade.h"

#include <QDateTime>
#include <algorithm>
#include <stdexcept>

namespace tarvo::core {

// The position in this list is the entry number that callers and the range arguments use, so a new
// entry belongs at the end; inserting one earlier would shift the numbers after it. Menu order
// comes from idMenu and parent instead, which is why 1500 may stand after 28000. A bit position is
// what stored strings refer to: changing one makes existing rights answer for another function. No
// entry uses a multiple of 8, because FitRights keeps the top bit of each byte set. The highest
// position, 123, lies in byte 15, so a string needs 16 bytes to hold them all.
const std::vector<SecMenuEntry>& RightsCatalogue()
{
    // ID_MENU, PARENT, TYP_U, TYP, BIT_POZ, KOD_POZ, NAZWA, UWAGI_D, default read, default write
    static const std::vector<SecMenuEntry> entries = {
    {1000, 0, 0, 0, 1, "Plan_0", "Ruriraderu", "Ruriraderu", 1, 1},  // 1
    {2000, 1000, 1, 0, 2, "P_BJ", "Budżet jednostki", "Ruriraderu budżetu jednostki", 1, 1},  // 2
    {2010, 2000, 3, 0, 3, "P_BJn", "tworzenie nowej wersji planu", "Tworzenie nowej wersji planu jednostki", 0, 1},  // 3
    {2020, 2000, 3, 0, 4, "P_BJz", "zatwierdzanie wersji planu", "Zatwierdzanie wersji planu jednostki", 0, 1},  // 4
    {2030, 2000, 3, 0, 5, "P_BJze", "edycja zatwierdzonych wersji", "Edycja zatwierdzonych wersji planu jednostki", 0, 1},  // 5
    {2040, 2000, 3, 0, 6, "P_BJa", "wersje archiwalne", "Wersje archiwalne planu jednostki", 0, 1},  // 6
    {2051, 2000, 3, 0, 7, "P_BJd", "wprowadzanie dochodów", "Wprowadzanie dochodów do planu jednostki", 0, 1},  // 7
    {2052, 2000, 3, 0, 9, "P_BJw", "wprowadzanie wydatków", "Wprowadzanie wydatków do planu jednostki", 0, 1},  // 8
    {2053, 2000, 3, 0, 10, "P_BJp", "wprowadzanie przychodów", "Wprowadzanie przychodów do planu jednostki", 0, 1},  // 9
    {2054, 2000, 3, 0, 11, "P_BJr", "wprowadzanie rozchodów", "Wprowadzanie rozchodów do planu jednostki", 0, 1},  // 10
    {2055, 2000, 3, 0, 12, "P_BJs", "wprowadzanie stanu środków", "Wprowadzanie stanu środków do planu jednostki", 0, 1},  // 11
    {3000, 1000, 1, 0, 13, "P_HJ", "Harmonogram jednostki", "Ruriraderu harmonogramu jednostki", 1, 1},  // 12
    {3010, 3000, 3, 0, 14, "P_HJn", "tworzenie nowej wersji harmonogramu", "Tworzenie nowej wersji harmonogramu jednostki", 0, 1},  // 13
    {3020, 3000, 3, 0, 15, "P_HJz", "zatwierdzanie wersji harmonogramu", "Zatwierdzanie wersji harmonogramu jednostki", 0, 1},  // 14
    {3030, 3000, 3, 0, 17, "P_HJa", "wersje archiwalne", "Dostęp do wersji archiwalnych harmonogramu jednostki", 0, 1},  // 15
    {3040, 3000, 3, 0, 18, "P_HJze", "edycja zatwierdzonych wersji", "Edycja zatwierdzonych wersji harmonogramu jednostki", 0, 1},  // 16
    {4000, 1000, 1, 1, 19, "P_WPI", "Zadania WPI", "Ruriraderu wieloletnich programów inwestycyjnych", 1, 1},  // 17
    {5000, 1000, 1, 1, 20, "P_Uchw", "Uchwały budżetowe", "Zarządzanie uchwałami budżetowymi", 1, 1},  // 18
    {5010, 5000, 3, 1, 21, "P_U1", "zatwierdzanie", "Zatwierdzanie uchwał budżetowych (status \"uchwalona\")", 0, 1},  // 19
    {6000, 1000, 1, 1, 22, "P_BO", "Budżet organu", "Ruriraderu budżetu organu", 1, 1},  // 20
    {6010, 6000, 3, 1, 23, "P_BO1", "zatwierdzanie", "Zatwierdzanie budżetu organu", 0, 1},  // 21
    {6020, 6000, 3, 1, 25, "P_BO2", "usuwanie", "Usuwanie wersji budżetu organu", 0, 1},  // 22
    {7000, 1000, 2, 1, 26, "P_HO", "Harmonogram organu", "Ruriraderu harmonogramu organu", 1, 0},  // 23
    {7010, 7000, 3, 1, 27, "P_HOz", "zatwierdzanie", "Zatwierdzanie harmonogramu ogranu", 0, 1},  // 24
    {8000, 0, 0, 0, 28, "Real_0", "Realizacja", "Realizacja", 1, 1},  // 25
    {9000, 8000, 1, 0, 29, "R_Zap", "Rejestr zapotrzebowań", "Rejestr zapotrzebowań na środki", 1, 1},  // 26
    {9010, 9000, 3, 0, 30, "R_Zap1", "zatwierdzanie zapotrzebowań", "Zatwierdzanie zapotrzebowań", 0, 1},  // 27
    {10000, 8000, 1, 1, 31, "R_Prz", "Rejestr przelewów", "Rejestr przelewów", 1, 1},  // 28
    {10010, 10000, 3, 1, 33, "R_Prz1", "zatwierdzanie przelewów", "Zatwierdzanie przelewów", 0, 1},  // 29
    {11000, 0, 0, 0, 34, "Kom_0", "Komunikacja", "Komunikacja", 1, 1},  // 30
    {12000, 11000, 3, 0, 35, "K_Imp", "Pobierz dane", "Pobierz dane", 0, 1},  // 31
    {13000, 11000, 3, 0, 36, "K_Exp", "Wyślij plan", "Wyślij plan", 0, 1},  // 32
    {14000, 0, 0, 0, 37, "Slw_0", "Słowniki", "Słowniki", 1, 1},  // 33
    {15000, 14000, 1, 0, 38, "S_Lata", "Lata budżetowe", "Lata budżetowe", 1, 1},  // 34
    {16000, 14000, 1, 0, 39, "S_JB", "Jednostki", "Jednostki", 1, 1},  // 35
    {16010, 16000, 3, 0, 41, "S_JBzs", "generowanie zadań standardowych", "Generowanie zadań standardowych", 0, 1},  // 36
    {16020, 16000, 3, 0, 42, "S_JBtj", "edycja słownika typów jednostek", "Edycja słownika typów jednostek", 0, 1},  // 37
    {17000, 14000, 1, 0, 43, "S_Dec", "Decydenci", "Decydenci", 1, 1},  // 38
    {18000, 14000, 1, 0, 44, "S_KlB", "Klasyfikacja budżetowa", "Klasyfikacja budżetowa", 1, 1},  // 39
    {19000, 14000, 1, 0, 45, "S_GrP", "Grupy paragrafów", "Grupy paragrafów", 1, 1},  // 40
    {20000, 14000, 1, 0, 46, "S_Zad", "Zadania", "Zadania", 1, 1},  // 41
    {20010, 20000, 3, 0, 47, "S_ZadO", "edycja części opisowej", "Edycja części opisowej", 0, 1},  // 42
    {21000, 14000, 1, 0, 49, "S_GrZ", "Grupy zadań", "Grupy zadań", 1, 1},  // 43
    {22000, 14000, 1, 0, 50, "S_ZrF", "Źródła finansowania", "Źródła finansowania", 1, 1},  // 44
    {23000, 14000, 1, 0, 51, "S_Kon", "Kontrahenci", "Kontrahenci", 1, 1},  // 45
    {23010, 23000, 3, 0, 52, "S_KonT", "edycja słownika typów kontrahentów", "Edycja słownika typów kontrahentów", 0, 1},  // 46
    {24000, 0, 0, 0, 53, "Opt_0", "Opcje", "Opcje", 1, 1},  // 47
    {25000, 24000, 1, 0, 54, "P_Oper", "Operatorzy", "Operatorzy (użytkownicy) programu", 1, 1},  // 48
    {26000, 24000, 1, 0, 55, "P_Par", "Parametry", "Opcje i parametry programu", 1, 1},  // 49
    {27000, 0, 0, 0, 57, "Inne_0", "Inne funkcje systemu", "Inne funkcje systemu", 1, 1},  // 50
    {28000, 27000, 1, 0, 58, "I_JB", "Wszystkie jednostki", "Uprawnienia do wszystkich jednostek budżetowych w systemie", 1, 1},  // 51
    {4500, 1000, 1, 0, 59, "P_PrWPI", "Programy WPI", "Zarządzanie słownikiem programów WPI", 1, 1},  // 52
    {4700, 1000, 1, 1, 60, "P_UE", "Projekty UE", "Zarządzanie projektami współfinansowanymi z funduszy strukturalnych", 1, 1},  // 53
    {23500, 14000, 1, 0, 61, "S_UE", "Fundusze strukturalne", "Zarządzanie słownikami klasyfikacji funduszy strukturalnych", 1, 1},  // 54
    {1500, 1000, 1, 0, 62, "P_W", "Wnioski", "Wnioski o zmianę planu", 1, 1},  // 55
    {1505, 1500, 3, 0, 63, "P_Wn", "tworzenie nowego wniosku", "Tworzenie nowego wniosku o zmianę planu", 0, 1},  // 56
    {1510, 1500, 3, 0, 65, "P_Wz", "zatwierdzanie wniosku", "Zatwierdzanie wniosku o zmianę planu", 0, 1},  // 57
    {1515, 1500, 3, 0, 66, "P_Wze", "edycja zatwierdzonych wersji", "Edycja zatwierdzonych wersji wniosków", 0, 1},  // 58
    {1535, 1500, 3, 0, 67, "P_Wa", "wersje archiwalne", "Wersje archiwalne wniosków o zmianę planu", 0, 1},  // 59
    {1551, 1500, 3, 0, 68, "P_Wd", "wprowadzanie dochodów", "Wprowadzanie dochodów do wniosku", 0, 1},  // 60
    {1552, 1500, 3, 0, 69, "P_Ww", "wprowadzanie wydatków", "Wprowadzanie wydatków do wniosku", 0, 1},  // 61
    {1553, 1500, 3, 0, 70, "P_Wp", "wprowadzanie przychodów", "Wprowadzanie przychodów do wniosku", 0, 1},  // 62
    {1554, 1500, 3, 0, 71, "P_Wr", "wprowadzanie rozchodów", "Wprowadzanie rozchodów do wniosku", 0, 1},  // 63
    {1555, 1500, 3, 0, 73, "P_Ws", "wprowadzanie stanu środków", "Wprowadzanie stanu środków do wniosku", 0, 1},  // 64
    {1520, 1500, 3, 0, 74, "P_WwU", "włączanie do uchwały", "Włączanie wniosku do uchwały budżetowej", 0, 1},  // 65
    {1525, 1500, 3, 0, 75, "P_WuU", "usuwanie z uchwały", "Usuwanie wniosku z uchwały budżetowej", 0, 1},  // 66
    {1530, 1500, 3, 0, 76, "P_Wod", "odrzucanie", "Odrzucanie wniosku o zmianę planu", 0, 1},  // 67
    {1540, 1500, 3, 0, 78, "P_Wu", "wprowadzanie uwag", "Wprowadzanie uwag do wniosku", 0, 1},  // 68
    {1545, 1500, 3, 0, 79, "P_WuJST", "wprowadzanie uwag JST", "Wprowadzanie uwag JST do wniosku", 0, 1},  // 69
    {13100, 11000, 3, 0, 81, "K_ImpPW", "Pobierz przewidywane wykonanie", "Pobierz przewidywane wykonanie", 0, 0},  // 70
    {13200, 11000, 3, 0, 82, "K_ExpPW", "Wyślij przewidywane wykonanie", "Wyślij przewidywane wykonanie", 0, 0},  // 71
    {13300, 11000, 3, 0, 83, "K_ImpWn", "Pobierz wnioski", "Pobierz wnioski", 0, 0},  // 72
    {13400, 11000, 3, 0, 84, "K_ExpWn", "Wyślij wnioski", "Wyślij wnioski", 0, 0},  // 73
    {29000, 27000, 3, 0, 85, "I_JB_RW", "Pokazuj tylko jednostki \"do zapisu\"",
     "Pokazuj tylko jednostki, do których użytkownik ma uprawnienia \"do zapisu\"", 1, 1},  // 74
    {10500, 8000, 1, 0, 86, "R_PW", "Przewidywane wykonanie", "Przewidywane wykonanie", 1, 1},  // 75
    {10510, 10500, 3, 0, 87, "R_PWn", "Inicjowanie nowego wykonania", "Inicjowanie nowego wykonania", 1, 1},  // 76
    {10520, 10500, 3, 0, 89, "R_PWz", "Zatwierdzanie wykonania", "Zatwierdzanie wykonania", 1, 1},  // 77
    {10530, 10500, 3, 0, 90, "R_PWnj", "Inicjowanie wykonania jednostkowego", "Inicjowanie wykonania jednostkowego", 1, 1},  // 78
    {10540, 10500, 3, 0, 91, "R_PWzj", "Zatwierdzanie wykonaina jednostkowego", "Zatwierdzanie wykonaina jednostkowego", 1, 1},  // 79
    {10550, 10500, 3, 0, 92, "R_PWoj", "Ustawianie wersji ostatecznej wykonania jednostkowego",
     "Ustawianie wersji ostatecznej wykonania jednostkowego", 1, 1},  // 80
    {10560, 10500, 3, 0, 93, "R_PWuj", "Usuwanie wykonania jednostkowego", "Usuwanie wykonania jednostkowego", 1, 1},  // 81
    {10570, 10500, 3, 0, 94, "R_PWe", "Edycja przewidywanego wykonania", "Edycja przewidywanego wykonania", 1, 1},  // 82
    {10580, 10500, 3, 0, 95, "R_PWez", "Edycja zatwierdzonej wersji wykonania", "Edycja zatwierdzonej wersji wykonania", 1, 1},  // 83
    {10590, 10500, 3, 0, 97, "R_PWa", "Wersje archiwalne", "Wersje archiwalne", 1, 1},  // 84
    {1560, 1500, 1, 0, 98, "P_WZad", "wnioski o zmianę zadań", "Edycja wniosków o zmianę zadań", 1, 1},  // 85
    {1565, 1560, 3, 0, 99, "P_WZadZ", "zatwierdzanie zadania", "zatwierdzanie zmiany w zadaniach", 1, 1},  // 86
    {2060, 2000, 1, 0, 100, "P_BJZad", "zmiana zadań", "Wprowadzanie zmian w zadaniach", 1, 1},  // 87
    {2065, 2060, 3, 0, 101, "P_BJZadZ", "zatwierdzanie zadania", "zatwierdzanie zmiany w zadaniach", 1, 1},  // 88
    // Codes that windows check but the first catalogue lacked: granted to everybody by default,
    // as they were while missing, so that an administrator can now refuse them.
    {1570, 1500, 3, 0, 102, "P_BW", "bilans wniosków", "Bilans wniosków o zmianę planu", 0, 1, true},  // 89
    {4010, 4000, 3, 0, 103, "P_WnWPI", "wnioski WPI", "Wnioski o zadania wieloletnie", 0, 1, true},  // 90
    {4800, 1000, 3, 0, 105, "P_LimWPF", "Limity WPF", "Limity wieloletniej prognozy finansowej", 0, 1},  // 91
    {4810, 1000, 3, 0, 106, "P_UchWPF", "Uchwały WPF", "Uchwały wieloletniej prognozy finansowej", 0, 1, true},  // 92
    {4820, 1000, 3, 0, 107, "P_ProzyWPF", "Prognozy WPF", "Wersje wieloletniej prognozy finansowej", 0, 1},  // 93
    {4830, 1000, 3, 0, 109, "P_SlwWPF", "Słownik pozycji WPF", "Słownik pozycji wieloletniej prognozy finansowej", 0, 1},  // 94
    {10600, 8000, 3, 0, 110, "R_PWk", "Przewidywane wykonanie - okno", "Otwieranie okna przewidywanego wykonania", 0, 1, true},  // 95
    {28100, 27000, 3, 0, 111, "A_StanD", "Stan dokumentów", "Analiza stanu dokumentów", 0, 1, true},  // 96
    {28200, 27000, 3, 0, 113, "A_HistP", "Historia planu", "Historia zmian planu", 0, 1, true},  // 97
    {23600, 14000, 3, 0, 114, "S_KlUE", "Klasyfikacja funduszy strukturalnych", "Słownik klasyfikacji funduszy strukturalnych", 0, 1, true},  // 98
    {7020, 7000, 3, 1, 115, "P_HO_U", "uchwalanie harmonogramu", "Uchwalanie harmonogramu organu", 0, 1},  // 99
    {3050, 3000, 3, 0, 116, "P_HJkb", "szczegółowość harmonogramu", "Zatwierdzanie szczegółowości harmonogramu jednostki", 0, 1},  // 100
    // The exchange commands that had no right: granted by default as they were, so that an
    // administrator can refuse them (a profile that writes nothing does not get them).
    {13500, 11000, 3, 0, 117, "K_ImpH", "Pobierz harmonogram", "Pobierz harmonogram", 0, 1},  // 101
    {13600, 11000, 3, 0, 118, "K_ExpH", "Wyślij harmonogram", "Wyślij harmonogram", 0, 1},  // 102
    {13700, 11000, 3, 0, 119, "K_ImpWPF", "Pobierz prognozę WPF", "Pobierz prognozę WPF", 0, 1},  // 103
    {13800, 11000, 3, 0, 121, "K_ExpWPF", "Wyślij prognozę WPF", "Wyślij prognozę WPF", 0, 1},  // 104
    {13900, 11000, 3, 0, 122, "K_ImpWnWPF", "Pobierz wniosek WPF", "Pobierz wniosek WPF", 0, 1},  // 105
    {13950, 11000, 3, 0, 123, "K_ExpWnWPF", "Wyślij wniosek WPF", "Wyślij wniosek WPF", 0, 1},  // 106
    };
    return entries;
}

// RepairReadOnlyProfiles finds a profile in USER_ by the login given here, so a profile whose
// login was changed in the database is passed over.
const std::vector<SeededProfile>& SeededProfiles()
{
    static const std::vector<SeededProfile> profiles = {
        {"Admin", "Administratorzy", "A0 84 9A A5 83 9E F3 B0 80 80", "80 80 80 80 98 80 82 80 80 80"},
        {"Zarząd", "Wójt/burmistrz", "A0 84 9A A5 83 9E F3 B0 80 80", "80 80 8D 92 C0 81 81 80 80 80"},
        {"Kierownik", "Kierownik/dyrektor", "A0 84 9A A5 83 9E F3 90 80 80", "AA 85 C0 82 80 81 80 80 80 80"},
        {"Skarbnik", "Skarbnik", "A0 84 9A A5 83 9E F3 B0 80 80", "BF FF FF D7 C3 FF F9 B0 80 80"},
        {"Ksie J", "księgowy (jednostka)", "A0 84 9A A5 83 9E F3 90 80 80", "BF FF F0 87 C1 CF F9 90 80 80"},
        {"Ksie O", "księgowy (organ)", "A0 84 9A A5 83 9E F3 B0 80 80", "BF FF FA C1 80 8F F9 B0 80 80"},
        {"Oper J", "operator (jednostka)", "A0 84 9A 85 83 9E F1 90 80 80", "B3 FE D0 84 80 81 80 80 80 80"},
        {"Oper O", "operator (organ)", "A0 84 9A A5 83 9E F1 B0 80 80", "80 80 8A 81 81 C3 90 90 80 80"},
        {"Radny", "Radny", "A0 84 9A A0 81 9E F0 B0 80 80", "80 80 80 80 80 80 80 80 80 80"},
    };
    return profiles;
}

const SecMenuEntry& CatalogueEntry(int entry)
{
    const auto& all = RightsCatalogue();
    // Position 0 and positions past the end throw instead of reading outside the vector, so a
    // wrong range given to an upgrade function stops it before its final commit.
    if (entry < 1 || entry > int(all.size())) throw std::out_of_range("rights catalogue entry out of range");
    // The reference leads into a static list and stays valid for the rest of the program.
    return all[std::size_t(entry - 1)];
}

// Counts the ancestors by following parent to idMenu through the list. Entry 88 has parent 2060,
// then 2000, then 1000, whose parent is 0, so its level is 3; a top entry such as number 1 has
// level 0.
int CatalogueLevel(int entry)
{
    const auto& all = RightsCatalogue();
    int level = 0;
    int parent = CatalogueEntry(entry).parent;
    // The bound on level ends the walk even if parents formed a loop, since no real chain can be
    // longer than the list.
    while (parent != 0 && level < int(all.size())) {
        const auto it = std::find_if(all.begin(), all.end(), [parent](const SecMenuEntry& e) { return e.idMenu == parent; });
        // A parent that is not in the list ends the count with the ancestors found so far.
        if (it == all.end()) break;
        ++level;
        parent = it->parent;
    }
    return level;
}

// The tree is shown by two leading spaces per level, stored as part of the name. Entry 3 has level
// 2, so its name starts with four spaces.
QString CatalogueNazwa(int entry)
{
    return QString(CatalogueLevel(entry) * 2, QLatin1Char(' ')) + QString::fromUtf8(CatalogueEntry(entry).nazwa);
}

QString CatalogueUwagiD(int entry)
{
    const QString text = QString::fromUtf8(CatalogueEntry(entry).uwagiD);
    // Descriptions are indented from entry 55 on, unlike names, which are indented for all
    // entries. Entry 3 keeps its plain text, while entry 56, also at level 2, gets four spaces.
    if (entry < 55) return text;
    return QString(CatalogueLevel(entry) * 2, QLatin1Char(' ')) + text;
}

// Bits are counted from the most significant one of the first byte. Bit 54 is in byte 6 with 54 %
// 8 = 6, so its mask is 0x80 >> 6 = 0x02. A position outside the string reads as clear, which lets
// null and short strings be tested without a length check.
bool TestRightsBit(const QByteArray& rights, int bit)
{
    const int byte = bit / 8;
    // The sign needs its own test, because -1 / 8 is 0 and would pass as the first byte.
    if (bit < 0 || byte >= rights.size()) return false;
    return (static_cast<unsigned char>(rights[byte]) & (0x80u >> (bit % 8))) != 0;
}

// Uses the same numbering as TestRightsBit: bit 58 is byte 7, mask 0x20. The string is not
// lengthened, so a position beyond its end is dropped silently; callers here pass strings already
// brought to length by FitRights.
void SetRightsBit(QByteArray& rights, int bit, bool on)
{
    const int byte = bit / 8;
    if (bit < 0 || byte >= rights.size()) return;
    const unsigned char mask = static_cast<unsigned char>(0x80u >> (bit % 8));
    unsigned char b = static_cast<unsigned char>(rights[byte]);
    b = on ? (b | mask) : (b & ~mask);
    rights[byte] = char(b);
}

// Cuts or pads a string to the given length and sets the top bit of each byte. One byte 0x20 with
// length 3 becomes A0 80 80. The added bytes grant nothing, as the catalogue leaves the positions
// 0, 8, 16 and so on unused, and a result with this bit in each byte contains no zero byte.
QByteArray FitRights(const QByteArray& rights, int length)
{
    QByteArray out = rights.left(length);
    if (out.size() < length) out.append(QByteArray(length - out.size(), char(0x80)));
    for (char& c : out) c = char(static_cast<unsigned char>(c) | 0x80u);
    return out;
}

namespace {

// Both strings of one holder, after FitRights, so that SetRightsBit can reach each position within
// the column length.
struct RightsRow {
    QByteArray read;
    QByteArray write;
};

// The current function-rights strings of a user or profile; false when there is no such row.
bool readRights(UpgradeContext& ctx, const QVariant& userId, int length, RightsRow* row)
{
    // TYP = 0 with HIST = 0 selects the current function rights; the unit rows, which TRights
    // reads with TYP = 1, are left alone.
    db::Statement s(ctx.conn(), QStringLiteral("SELECT RIGHTS_R, RIGHTS_W FROM S_SEC_R WHERE USERID = :U AND TYP = 0 AND HIST = 0"));
    s.bind(QStringLiteral("U"), userId);
    s.execute();
    const bool found = s.next();
    // Without a row the caller's struct stays as it was, so the result has to be tested before the
    // strings are used.
    if (found) {
        // A NULL column comes out as bytes of 0x80, that is, with no right set.
        row->read = FitRights(s.value(0).toByteArray(), length);
        row->write = FitRights(s.value(1).toByteArray(), length);
    }
    s.close();
    return found;
}

// Stores both strings even if one changed, under the same row condition as readRights. The commit
// is left to the caller, which makes it once after all holders.
void writeRights(UpgradeContext& ctx, const QVariant& userId, const RightsRow& row)
{
    ctx.tolerant(QStringLiteral("UPDATE S_SEC_R SET RIGHTS_R = :R, RIGHTS_W = :W WHERE USERID = :U AND TYP = 0 AND HIST = 0"),
                 {{QStringLiteral("R"), row.read}, {QStringLiteral("W"), row.write}, {QStringLiteral("U"), userId}});
}

// Collects the whole first column and closes the statement before returning, so callers can update
// S_SEC_R while looping without a cursor still open on it.
QVariantList ids(UpgradeContext& ctx, const QString& sql)
{
    db::Statement s(ctx.conn(), sql);
    s.execute();
    QVariantList out;
    while (s.next()) out << s.value(0);
    s.close();
    return out;
}

// Applies `change` to every listed holder's current strings and writes back those that changed.
template <typename Change>
void rewriteRights(UpgradeContext& ctx, const QString& holdersSql, Change change)
{
    // The width of RIGHTS_R is used for both strings. If the column is narrower than a bit
    // position needs, changes to that bit have no effect.
    const int length = ctx.columnLength(QStringLiteral("S_SEC_R"), QStringLiteral("RIGHTS_R"));
    for (const QVariant& id : ids(ctx, holdersSql)) {
        RightsRow row;
        // The holder list may include a user who has only unit or historic rows in S_SEC_R; there
        // is no function string to change then, and none is created.
        if (!readRights(ctx, id, length, &row)) continue;
        RightsRow changed = row;
        change(changed);
        // The comparison is made with the fitted strings, so padding alone does not cause an
        // update.
        if (changed.read != row.read || changed.write != row.write) writeRights(ctx, id, changed);
    }
    ctx.commit();
}

}  // namespace

void InsertSecMenuRows(UpgradeContext& ctx, int first, int last)
{
    // The first shape of the table had no description column.
    const bool withUwagiD = ctx.columnExists(QStringLiteral("S_SEC_MENU"), QStringLiteral("UWAGI_D"));
    const QString sql = withUwagiD
        ? QStringLiteral("INSERT INTO S_SEC_MENU (ID_MENU, ID_SYS, PARENT, TYP_U, TYP, BIT_POZ, KOD_POZ, NAZWA, UWAGI_D)"
                         " VALUES (:ID_MENU, 1, :PARENT, :TYP_U, :TYP, :BIT_POZ, :KOD_POZ, :NAZWA, :UWAGI_D)")
        : QStringLiteral("INSERT INTO S_SEC_MENU (ID_MENU, ID_SYS, PARENT, TYP_U, TYP, BIT_POZ, KOD_POZ, NAZWA)"
                         " VALUES (:ID_MENU, 1, :PARENT, :TYP_U, :TYP, :BIT_POZ, :KOD_POZ, :NAZWA)");
    // Both ends are included, and a single entry is added by passing its number twice.
    for (int i = first; i <= last; ++i) {
        const SecMenuEntry& e = CatalogueEntry(i);
        // A row whose ID_MENU exists is left untouched, so the range may overlap entries inserted
        // earlier; bringing such a row up to date is the work of UpdateSecMenuRows.
        if (ctx.value(QStringLiteral("SELECT COUNT(*) FROM S_SEC_MENU WHERE ID_MENU = :ID"), {{QStringLiteral("ID"), e.idMenu}}).toInt() > 0)
            continue;
        QVariantMap p{{QStringLiteral("ID_MENU"), e.idMenu},    {QStringLiteral("PARENT"), e.parent},
                      {QStringLiteral("TYP_U"), e.typU},        {QStringLiteral("TYP"), e.typ},
                      {QStringLiteral("BIT_POZ"), e.bitPoz},    {QStringLiteral("KOD_POZ"), QString::fromUtf8(e.kodPoz)},
                      {QStringLiteral("NAZWA"), CatalogueNazwa(i)}};
        // The value is bound only when the chosen statement has a placeholder for it.
        if (withUwagiD) p.insert(QStringLiteral("UWAGI_D"), CatalogueUwagiD(i));
        ctx.tolerant(sql, p);
    }
    ctx.commit();
}

// Rewrites the existing rows from the catalogue, finding them by ID_MENU. A missing row is not
// added, and the description column is set without a check, so it has to exist by now. Since
// TRights takes BIT_POZ and TYP_U from these rows, an instance that has already read its catalogue
// sees the new values after ResetCatalogue.
void UpdateSecMenuRows(UpgradeContext& ctx, int first, int last)
{
    for (int i = first; i <= last; ++i) {
        const SecMenuEntry& e = CatalogueEntry(i);
        ctx.tolerant(QStringLiteral("UPDATE S_SEC_MENU SET ID_SYS = 1, PARENT = :PARENT, TYP_U = :TYP_U, TYP = :TYP,"
                                    " BIT_POZ = :BIT_POZ, KOD_POZ = :KOD_POZ, NAZWA = :NAZWA, UWAGI_D = :UWAGI_D"
                                    " WHERE ID_MENU = :ID_MENU"),
                     {{QStringLiteral("ID_MENU"), e.idMenu},
                      {QStringLiteral("PARENT"), e.parent},
                      {QStringLiteral("TYP_U"), e.typU},
                      {QStringLiteral("TYP"), e.typ},
                      {QStringLiteral("BIT_POZ"), e.bitPoz},
                      {QStringLiteral("KOD_POZ"), QString::fromUtf8(e.kodPoz)},
                      {QStringLiteral("NAZWA"), CatalogueNazwa(i)},
                      {QStringLiteral("UWAGI_D"), CatalogueUwagiD(i)}});
    }
    ctx.commit();
}

// Tells whether a set write bit really lets its holder write. Kind 0 only groups and kind 2 keeps
// its answer in the read bit, so their write bits do not count: P_BJ (kind 1) and P_BJn (kind 3)
// give true, Plan_0 (kind 0) and P_HO (kind 2) give false. An entry marked opensOnly gives false
// whatever its kind.
bool WriteBitWrites(const SecMenuEntry& e) { return (e.typU == 1 || e.typU == 3) && !e.opensOnly; }

namespace {

// Whether the write string lets its holder write through some catalogue entry outside first..last.
bool writesElsewhere(const QByteArray& write, int first, int last)
{
    // Tests the raw bits of one string, which equal the effective rights only for a holder without
    // a profile. The callers pass strings of profiles and of users whose GRUPA is NULL, where no
    // XOR is needed.
    const auto& all = RightsCatalogue();
    for (int i = 1; i <= int(all.size()); ++i) {
        // Entries in the range are left out, because they are the ones being decided and their
        // bits must not serve as evidence.
        if (i >= first && i <= last) continue;
        const SecMenuEntry& e = all[std::size_t(i - 1)];
        if (WriteBitWrites(e) && TestRightsBit(write, e.bitPoz)) return true;
    }
    return false;
}

// Profiles live in USER_ beside the users and are told apart by ISACTIVE = -10.
QVariantList profileIds(UpgradeContext& ctx)
{
    return ids(ctx, QStringLiteral("SELECT ID FROM USER_ WHERE ISACTIVE = -10"));
}

}  // namespace

// Gives the entries first..last their default bits. Users with a profile are left out because
// their strings hold differences: the profile gets the bit and they inherit it, whereas setting it
// in both would cancel out, as 1 XOR 1 is 0. Bits are cleared as well as set, so running this
// again over the same range puts the defaults back over choices made since.
void SetDefaultRights(UpgradeContext& ctx, int first, int last)
{
    // Users without a profile, and the profiles themselves (they belong to none).
    const QVariantList profiles = profileIds(ctx);
    const int length = ctx.columnLength(QStringLiteral("S_SEC_R"), QStringLiteral("RIGHTS_R"));
    for (const QVariant& id : ids(ctx, QStringLiteral("SELECT DISTINCT S.USERID FROM S_SEC_R S INNER JOIN USER_ U ON U.ID = S.USERID"
                                                      " WHERE U.GRUPA IS NULL"))) {
        RightsRow row;
        if (!readRights(ctx, id, length, &row)) continue;
        RightsRow changed = row;
        // A user without a profile always counts as a writer; a profile does so only if it already
        // writes through an entry outside the range. The unchanged row is tested, so bits set in
        // the loop below cannot influence the answer.
        const bool writer = !profiles.contains(id) || writesElsewhere(row.write, first, last);
        for (int i = first; i <= last; ++i) {
            const SecMenuEntry& e = CatalogueEntry(i);
            SetRightsBit(changed.read, e.bitPoz, e.defaultRead == 1);
            // A profile that writes nowhere still gets default write bits that do not let it
            // write. For such a profile Plan_0 (kind 0, default 1) is set, while P_BJn (kind 3,
            // default 1) is cleared; a writer gets both.
            SetRightsBit(changed.write, e.bitPoz, e.defaultWrite == 1 && (writer || !WriteBitWrites(e)));
        }
        if (changed.read != row.read || changed.write != row.write) writeRights(ctx, id, changed);
    }
    ctx.commit();
}

// Takes write rights gained through later entries away from the seeded profiles that write through
// none of the entries they were seeded with. The read strings are not changed, and a second run
// finds nothing left to clear.
void RepairReadOnlyProfiles(UpgradeContext& ctx)
{
    // The entries the profiles were seeded with are those the catalogue held then; every later one
    // got its bits from the defaults (or a copy of an older one's bits).
    const int seeded = kEntriesAtProfileSeed;
    const int length = ctx.columnLength(QStringLiteral("S_SEC_R"), QStringLiteral("RIGHTS_R"));
    const int count = int(RightsCatalogue().size());
    for (const SeededProfile& p : SeededProfiles()) {
        const QVariant id = ctx.value(QStringLiteral("SELECT ID FROM USER_ WHERE ISACTIVE = -10 AND USERID = :L"),
                                      {{QStringLiteral("L"), QString::fromUtf8(p.login)}});
        // A profile that is no longer in the database is skipped, not created again.
        if (id.isNull()) continue;
        RightsRow row;
        // The excluded range covers all entries after the seeding, so what is tested is entries
        // 1..seeded. One writing bit among them shows that the profile is meant to write, and it
        // keeps its later rights too. readRights stands first because it fills the row that the
        // second test reads.
        if (!readRights(ctx, id, length, &row) || writesElsewhere(row.write, seeded + 1, count)) continue;
        RightsRow changed = row;
        for (int i = seeded + 1; i <= count; ++i) {
            const SecMenuEntry& e = CatalogueEntry(i);
            // Write bits that do not let their holder write, such as those of grouping entries,
            // keep their value.
            if (WriteBitWrites(e)) SetRightsBit(changed.write, e.bitPoz, false);
        }
        if (changed.write != row.write) writeRights(ctx, id, changed);
    }
    ctx.commit();
}

// Makes entry dest answer like entry src for each holder, in the order target, then source. Users
// with a profile are included here, unlike in SetDefaultRights: copying the bit in both the user's
// and the profile's string keeps their XOR equal. If both hold 1 for src, the right is refused,
// and dest then also has 1 and 1 and is refused.
void CloneRightsBit(UpgradeContext& ctx, int dest, int src)
{
    const int to = CatalogueEntry(dest).bitPoz;
    const int from = CatalogueEntry(src).bitPoz;
    rewriteRights(ctx, QStringLiteral("SELECT DISTINCT USERID FROM S_SEC_R"), [to, from](RightsRow& row) {
        // The former value of the target bit is overwritten, also when the source bit is clear.
        // Read and write are copied separately, so a source with read alone gives a target with
        // read alone.
        SetRightsBit(row.read, to, TestRightsBit(row.read, from));
        SetRightsBit(row.write, to, TestRightsBit(row.write, from));
    });
}

}  // namespace tarvo::core
