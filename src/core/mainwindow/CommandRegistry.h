#pragma once
// The commands of the main window and the registry of the routines that open their windows.
// The core cannot call into higher subsystems, so each subsystem registers its openers by name
// at start-up; a command whose opener nobody registered tells the user that the function is not
// available in this version.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace tarvo::core {

// Navigation bars of the full command page, in their order on screen.
enum class TNavBar { Jednostka, Organ, Realizacja, Komunikacja, Slowniki, Opcje, Analiza, Wpf };

// One command: `MMb_` + suffix, given by the button `bMb_` + suffix and the menu item `MMb_` + suffix.
struct TCommandDef {
    const char* suffix;
    const char* button;   // button caption
    const char* menu;     // menu item caption
    const char* opener;   // registered opener; empty: the dispatcher's own branch
    QVariantList args;
    const char* right;    // rights code; empty: none
    TNavBar bar;

    QString command() const { return QStringLiteral("MMb_") + QLatin1String(suffix); }
};

// Every command of the dispatcher in the order it tests them.
const std::vector<TCommandDef>& CommandTable();
// The entry of a command (names compared without regard to case), nullptr when unknown.
const TCommandDef* FindCommand(const QString& command);

inline const QString kFunctionUnavailable = QStringLiteral("Funkcja niedostępna w tej wersji programu.");

using TOpener = std::function<void(const QVariantList& args)>;

class TCommandRegistry {
public:
    // Registers (or replaces) the opener of a name such as "ShowBudzetJ".
    void Register(const QString& name, TOpener opener);
    bool IsRegistered(const QString& name) const { return openers_.contains(name); }
    QStringList Names() const { return openers_.keys(); }
    // Runs the opener; an unregistered name shows the unavailable-function message.
    void Open(const QString& name, const QVariantList& args = {});

    // The shared dictionaries data module: its subsystem hands over acquire and release. Until
    // then acquiring only counts the users.
    void SetDictionariesModule(std::function<void()> acquire, std::function<void()> release);
    void AcquireDictionaries();
    void ReleaseDictionaries();
    int DictionariesUseCount() const { return dictionaryUses_; }

private:
    QHash<QString, TOpener> openers_;
    std::function<void()> acquire_, release_;
    int dictionaryUses_ = 0;
};

}  // namespace tarvo::core
