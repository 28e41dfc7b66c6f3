#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus of edits) in Polish: the
// translations of Qt's base module from Qt's translations folder (Debian package
// qt6-translations-l10n).

class QCoreApplication;

namespace tarvo::ui {

// Installs the Polish translation of Qt's texts into `app`; false when it is not installed on
// this machine (Qt's texts then stay English).
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace tarvo::ui
