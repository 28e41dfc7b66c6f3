#pragma once
// The about box and the program's version texts.

#include "platform/ui/GuardedDialog.h"
#include <QString>
#include <QStringList>

namespace tarvo::core {

inline const QString kProgramTitle = QStringLiteral("Ruriraderu Budżetu");
inline const QString kMainCaption = QStringLiteral("Ruriraderu budżetu");

// The program version and its release date.
QStringList GetProgramVersion();
// "wersja: 1.2.0 (25.01.2011)"
QString VersionLabelText();
// "baza: " and the schema version.
QString DatabaseLabelText(const QString& verDb);

class TAboutBox : public ui::GuardedDialog {
    Q_OBJECT
public:
    explicit TAboutBox(const QString& verDb, QWidget* parent = nullptr);
};

// Shows the box modally and frees it.
void ShowAbout(const QString& verDb, QWidget* parent = nullptr);

}  // namespace tarvo::core
