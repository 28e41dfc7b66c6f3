#pragma once
// The forecast import wizard without widgets: the file read and checked against its kind and the
// budget year before any value is taken, the file's forecasts listed, and the storing: the file's
// resolution found by its number among the budget year's forecast resolutions ('PW', 'KW') or
// made, the forecast found by its number under it or made, then its items and their yearly values
// in file order. Item codes are stored as the file gives them; the file's dictionary rows are read
// and never applied (their formulas never run).
//
// The storing is one transaction: keys come back from each insert, an insert error shows its text
// and leaves the database as it was; a numbered forecast that already holds items is refused, so a
// forecast never gets a second set.
//
// The forecast is written only by an operator with the forecasts' right ("Prognozy WPF"), and a
// resolution the file brings is added only with the forecast resolutions' ("Uchwały WPF"); below
// either nothing is stored and the message names the right.
#include "exchange/codec/ExchangeTable.h"
#include "exchange/codec/WPFPgFile.h"
#include "exchange/mapping/ImportRights.h"

#include <QString>
#include <array>
#include <optional>

namespace tarvo::core {
class TdtmMain;
class TParamsPB;
class TRights;
}  // namespace tarvo::core

namespace tarvo::exchange {

inline const QString kWPFChooseFile = QStringLiteral("Wybierz plik do importu!");
inline const QString kWPFNoSuchFile = QStringLiteral("Plik o podanej lokalizacji nie istnieje!");
inline const QString kWPFBadFormat = QStringLiteral("Niewłaściwy format danych w importowanym pliku");
inline const QString kWPFImporting = QStringLiteral("Trwa Import...");
inline const QString kWPFImported = QStringLiteral("Zakończono");
inline const QString kWPFImportFailed = QStringLiteral("Import nie został wykonany");
inline const QString kWPFForecastInsertError = QStringLiteral("Błąd podczas importu prognozy WPF ");
inline const QString kWPFItemInsertError = QStringLiteral("Błąd podczas importu pozycji WPF ");
inline const QString kWPFValueInsertError = QStringLiteral("Błąd podczas importu wartości WPF ");
// "Uwaga! Wybrany plik zawiera WPF na rok <rok>" and the advice.
QString WPFOtherYearText(const QString& year);
// A forecast of the file's number under the resolution already holds items.
QString WPFForecastHoldsItemsText(const QString& nr);

enum TWPFImportPage { kWPFImportIntro = 0, kWPFImportFile = 1, kWPFImportList = 2, kWPFImportRun = 3 };

class TWPFImportController {
public:
    TWPFImportController(core::TdtmMain& dm, core::TParamsPB& params);

    void Open() { page_ = kWPFImportIntro; }
    // The signed-in operator's rights (none: nothing is checked).
    void SetRights(core::TRights* rights);

    // ---- Pages ----
    int Page() const { return page_; }
    // False when the page stays (its message shown).
    bool Next();
    void Back();

    QString fileName;  // "Plik XML z danymi"

    // ---- The file ----
    // Reads and checks the file; the refusal's text, or nothing when it may be imported.
    std::optional<QString> LoadImportFile(const QString& path);
    TExchangeTable& FileTable(int slot) { return file_[size_t(slot)]; }
    // The file's forecasts as the list shows them (an approval date before 2000 cleared).
    TExchangeTable ForecastList() const;

    // ---- Storing ----
    // The last page: stores the file's forecast and commits; its result text. Messages are shown.
    QString ImportForecast();
    // The keys the last import stored under (0: none).
    int StoredResolution() const { return resolution_; }
    int StoredForecast() const { return forecast_; }

private:
    void store();

    core::TdtmMain& dm_;
    core::TParamsPB& params_;
    int page_ = kWPFImportIntro;
    std::array<TExchangeTable, kWPFPgSlots> file_;
    int resolution_ = 0, forecast_ = 0;
    TImportRights rights_;
};

}  // namespace tarvo::exchange
