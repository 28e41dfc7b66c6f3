/*
 * Keeps a fixed table of commands and a separate registry that maps names to the functions opening
 * windows. The table is plain data, searched by FindCommand; the registry is filled at run time
 * through Register, and Open calls what it finds there or tells the user that the function is
 * unavailable. The registry also counts uses of a dictionaries module, whose acquire and release
 * hooks are supplied from outside, so neither windows nor dictionaries are named as types here.
 */
#include "core/mainwindow/CommandRegistry.h"

#include "platform/ui/DialogService.h"

namespace tarvo::core {

// The table is built on the first call and never changes, so references and pointers into it stay
// valid while the program runs. Rows are filled by position and several neighbouring columns are
// strings, so swapped values would still compile. Rows may share a fourth column and differ in the
// list after it: "uchw" and "UchwWPF" both have "ShowUchwaly", the first with {0}, the second with
// {1}. Where that column is empty, the list is empty too.
const std::vector<TCommandDef>& CommandTable()
{
    using B = TNavBar;
    static const std::vector<TCommandDef> table = {
        {"wnios", "Wniosek", "Wniosek", "ShowBudzetJ", {1, 0}, "P_W", B::Jednostka},
        {"plan_pr", "Plan - projekt", "Plan - projekt", "ShowBudzetJ", {0, 0}, "P_W", B::Jednostka},
        {"jed", "Budżet", "Budżet jednostki", "ShowBudzetJ", {0, 0}, "P_BJ", B::Jednostka},
        {"harm_jed", "Harmonogram", "Harmonogram jednostki", "", {}, "P_HJ", B::Jednostka},
        {"ZadUE", "Projekty UE", "Projekty UE", "ShowUE", {}, "P_UE", B::Wpf},
        {"uchw", "Uchwały", "Uchwały budżetowe", "ShowUchwaly", {0}, "P_Uchw", B::Organ},
        {"org", "Budżet", "Budżet organu", "ShowBudzetO", {}, "P_BO", B::Organ},
        {"harm_org", "Harmonogram", "Harmonogram organu", "", {}, "P_HO", B::Organ},
        {"bil_wnios", "Bilans wniosków", "Bilans wniosków", "ShowBilansW", {}, "P_BW", B::Organ},
        {"UchwWPF", "Uchwały", "Uchwały", "ShowUchwaly", {1}, "P_UchWPF", B::Wpf},
        {"ProgWPF", "Prognozy", "Prognozy", "ShowWPF", {}, "P_ProzyWPF", B::Wpf},
        {"WPIprg", "Programy", "Programy", "ShowProgWPI", {}, "P_PrWPI", B::Wpf},
        {"WPI", "Zadania", "Zadania", "ShowWPI", {}, "P_WPI", B::Wpf},
        {"WPIwski", "Wnioski", "Wnioski", "ShowWnioskiWPI", {}, "P_WnWPI", B::Wpf},
        {"limityWPF", "Limity", "Limity", "ShowLimityWPF", {}, "P_LimWPF", B::Wpf},
        {"slwWPF", "Słownik pozycji", "Słownik pozycji", "ShowSlownikWPF", {}, "P_SlwWPF", B::Wpf},
        {"zapotrz", "Zapotrzebowania", "Zapotrzebowania", "ShowZapotrzebowania", {}, "R_Zap", B::Realizacja},
        {"przelewy", "Przelewy", "Przelewy", "ShowPrzelewy", {}, "R_Prz", B::Realizacja},
        {"pWyk", "Przewidywane wykonanie", "Przewidywane wykonanie", "ShowPrzewidWykon", {0}, "R_PWk", B::Realizacja},
        {"StanD", "Prezentacja przekrojowa", "Stan na dzień", "ShowStanD", {}, "A_StanD", B::Analiza},
        {"HistP", "Historia zmian", "Historia zmian paragrafu", "ShowHistP", {}, "A_HistP", B::Analiza},
        {"export", "Wyślij plan", "Wyślij plan", "ShowEksport", {}, "K_Exp", B::Komunikacja},
        {"import", "Pobierz plan", "Pobierz plan", "ShowImport", {}, "K_Imp", B::Komunikacja},
        {"Wn_eksport", "Wyślij wniosek", "Wyślij Wniosek", "ShowWnEksport", {}, "K_ExpWn", B::Komunikacja},
        {"Wn_import", "Pobierz wniosek", "Pobierz Wniosek", "ShowWnImport", {}, "K_ImpWn", B::Komunikacja},
        {"PWyk_eksport", "Wyślij wykonanie", "Wyślij wykonanie", "ShowPWykExport", {}, "K_ExpPW", B::Komunikacja},
        {"PWyk_import", "Pobierz wykonanie", "Pobierz wykonanie", "ShowPWykImport", {}, "K_ImpPW", B::Komunikacja},
        {"Hrm_eksport", "Wyślij harmonogram", "Wyślij Harmonogram", "", {}, "K_ExpH", B::Komunikacja},
        {"Hrm_import", "Pobierz harmonogram", "Pobierz Harmonogram", "", {}, "K_ImpH", B::Komunikacja},
        {"ProgWPF_eksport", "Wyślij prognozę WPF", "Wyślij prognozę WPF", "ShowWPFEksport", {}, "K_ExpWPF", B::Komunikacja},
        {"ProgWPF_import", "Pobierz prognozę WPF", "Pobierz prognozę WPF", "ShowWPFImport", {}, "K_ImpWPF", B::Komunikacja},
        {"Wn_WPF_eksport", "Wyślij wniosek WPF", "Wyślij wniosek WPF", "ShowWPFWnioskiEksport", {}, "K_ExpWnWPF", B::Komunikacja},
        {"Wn_WPF_import", "Pobierz wniosek WPF", "Pobierz wniosek WPF ", "ShowWPFWnioskiImport", {}, "K_ImpWnWPF", B::Komunikacja},
        {"LataB", "Lata budżetowe", "Lata budżetowe", "ShowLataB", {}, "S_Lata", B::Slowniki},
        {"JB", "Jednostki", "Jednostki", "ShowWybJed", {1}, "S_JB", B::Slowniki},
        {"dec", "Decydenci", "Decydenci", "ShowDecydenci", {}, "S_Dec", B::Slowniki},
        {"klasb", "Klasyfikacja budżetowa", "Klasyfikacja budżetowa", "ShowKlasyfB", {1}, "S_KlB", B::Slowniki},
        {"grp", "Grupy paragrafów", "Grupy paragrafów", "ShowGrupyP", {}, "S_GrP", B::Slowniki},
        {"zad", "Zadania", "Zadania", "ShowZadania", {0, 0, 0, QString()}, "S_Zad", B::Slowniki},
        {"grz", "Grupy zadań", "Grupy zadań", "ShowGrupyZ", {}, "S_GrZ", B::Slowniki},
        {"KlasUE", "Fundusze strukturalne", "Fundusze strukturalne", "ShowFundStrukt", {}, "S_KlUE", B::Slowniki},
        {"zrfin", "Źródła finansowania", "Źródła finansowania", "ShowZrFin", {}, "S_ZrF", B::Slowniki},
        {"kontr", "Kontrahenci", "Kontrahenci", "ShowKontr", {1}, "S_Kon", B::Slowniki},
        {"pass", "Hasło", "Hasło", "ChangePasswordDlg", {}, "-x", B::Opcje},
        {"oper", "Operatorzy", "Operatorzy", "ShowUzytkownicy", {}, "P_Oper", B::Opcje},
        {"options", "Parametry", "Parametry", "ShowParams", {}, "P_Par", B::Opcje},
        {"about", "O programie ...", "O ...", "ShowAbout", {}, "-1", B::Opcje},
    };
    return table;
}

const TCommandDef* FindCommand(const QString& command)
{
    // Case is ignored and the first match wins, so commands must differ by more than case; a later
    // duplicate could not be found here. An unknown command gives null, which the caller has to
    // check.
    for (const TCommandDef& c : CommandTable())
        if (c.command().compare(command, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

void TCommandRegistry::Register(const QString& name, TOpener opener) { openers_.insert(name, std::move(opener)); }

void TCommandRegistry::Open(const QString& name, const QVariantList& args)
{
    const auto it = openers_.constFind(name);
    // A name never registered and one registered with an empty function end the same way: a
    // message and a normal return, with nothing thrown. Unlike FindCommand, the lookup uses the
    // name exactly as given.
    if (it == openers_.constEnd() || !*it) {
        ui::dialogs().information(kFunctionUnavailable);
        return;
    }
    (*it)(args);
}

// Replaces both hooks but leaves the use count alone. Set them before the first
// AcquireDictionaries, so that each release call has a matching acquire call.
void TCommandRegistry::SetDictionariesModule(std::function<void()> acquire, std::function<void()> release)
{
    acquire_ = std::move(acquire);
    release_ = std::move(release);
}

void TCommandRegistry::AcquireDictionaries()
{
    // The hook runs on each acquire, not just the first. It comes before the count, so if it
    // throws, the use is not counted and needs no release.
    if (acquire_) acquire_();
    ++dictionaryUses_;
}

void TCommandRegistry::ReleaseDictionaries()
{
    // A surplus release is ignored: after two acquires, three releases call the hook twice and the
    // count stays at 0 instead of going negative.
    if (dictionaryUses_ == 0) return;
    // Counted down before the hook runs, so the use is already given up if the hook throws or
    // calls back into the registry.
    --dictionaryUses_;
    if (release_) release_();
}

}  // namespace tarvo::core
