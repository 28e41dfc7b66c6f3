#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus of edits) in Polish: the
// translations of Qt's base module from Qt's translations folder (Debian package
// qt6-translations-l10n); and Qt's own formatting of dates and numbers in Polish.

class QApplication;
class QCoreApplication;

namespace tarvo::ui {

// Installs the Polish translation of Qt's texts into `app`; false when it is not installed on
// this machine (Qt's texts then stay English).
bool InstallQtTranslations(QCoreApplication& app);

// Qt formats dates and numbers the Polish way whatever the machine's locale: the default locale
// (date editors, calendars, spin boxes) and the file dialogs' dates and sizes, which Qt takes
// from the machine's locale.
void InstallPolishFormats(QApplication& app);

}  // namespace tarvo::ui
