#pragma once
// Which commands of the main window are enabled: the user's rights combined with the state of
// the data (units, years, resolutions of the year). A plain function over plain facts, so that
// the window only shows the answer.

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>

namespace tarvo::core {

class TdtmMain;

// The 41 commands (name after `MMb_`) that the rights govern, with their rights codes.
const QVector<QPair<QString, QString>>& MenuRightsTable();

struct TMenuFacts {
    bool unitsExist = false;
    bool yearsExist = false;
    int year = 0;               // ROKB of the current year, 0 when none
    bool uchwalyRows = false;   // the resolution list of the year, as filtered, has rows
    bool wpfRows = false;       // the forecast resolution list has rows
    int uchTmp = 0;             // CONF UchTmp
};

struct TMenuState {
    QHash<QString, bool> enabled;  // by command name in lower case ("mmb_jed")
    bool planPrVisible = false;
    bool Enabled(const QString& command) const { return enabled.value(command.toLower(), false); }
};

// Level of a rights code for the signed-in user (1: no right; codes the catalogue lacks: 2).
using TRightLookup = std::function<int(const QString& code)>;

// Mode "0": nobody signed in, only the about box. Mode "1": the rules of the data and the rights.
// Every command of the dispatcher gets a state; those without a rights code are enabled exactly
// while somebody is signed in.
TMenuState ApplyMenuRights(const QString& mode, const TMenuFacts& facts, const TRightLookup& rightLevel);

// The facts as the main data module knows them now; a failed count reads as nothing there.
TMenuFacts ReadMenuFacts(TdtmMain& dm);

}  // namespace tarvo::core
