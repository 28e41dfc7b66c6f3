#pragma once
// The forecast document for the Ministry's Bestia system: the header from PARAMS and the dialog's
// category, then one `Pozycja` per forecast item whose code has a Bestia symbol, with a `Prognoza`
// per horizon year. Amounts are written with two decimals and a point whatever the workstation's
// locale. A forecast that cannot be read for every year of the document gives no document at all;
// a document is written whole (temporary file, then rename), replacing one of the same number.
#include "exchange/bestia/BestiaXml.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace tarvo::db {
class Connection;
}
namespace tarvo::core {
class TParamsPB;
}
namespace tarvo::multiyear {
class IForecastSource;
}

namespace tarvo::exchange {

inline const QString kBestiaWPFDone = QStringLiteral("Zakończono eksport do bestii");
inline const QString kBestiaWPFError = QStringLiteral("Błąd podczas eksportu do bestii");
inline const QString kBestiaWPFBadItems = QStringLiteral("Niewłaściwy słownik typów WPF !!!!");

// The forecast could not be read for a year of the document (the "słownik" message).
class TBestiaForecastError : public TBestiaError {
public:
    using TBestiaError::TBestiaError;
};

// The Bestia symbol of a forecast item code ("A100" → "1", "A110" → "1a", … "W100" → "23"); the
// code matched exactly; empty for a code without one.
QString ItemSymbol(const QString& code);
// Every comma of the text replaced by a point.
QString DecimalPoint(QString text);
// An amount as the document writes it: two decimals, rounded half away from zero, no grouping.
QString BestiaForecastAmount(long double value);

class TBestiaWPF {
public:
    void SetForecastTable(const multiyear::IForecastSource* forecast) { forecast_ = forecast; }
    // Whole numbers; throw TBestiaError otherwise. The first year also sets `DataWejscia` (1 January)
    // and `DataPodjecia` (now).
    void SetFirstYear(const QString& year);
    void SetLastYear(const QString& year);
    void SetUnitName(const QString& v) { nazwa_ = v; }
    void SetUnitType(const QString& v) { typ_ = v; }
    void SetUnitCodes(const QString& wk, const QString& pk, const QString& gk, const QString& gt, const QString& pt);
    void SetCategory(const QString& v) { kategoria_ = v; }
    void SetNumber(const QString& v) { numer_ = v; }
    void SetRegon(const QString& v) { regon_ = v; }
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // The document's bytes (UTF-8 with its byte-order mark). Throws TBestiaForecastError when the
    // forecast lacks a year of the document or holds a value that is not a number, TBestiaError
    // when a text holds a character XML forbids.
    QByteArray DocumentBytes() const;
    // Builds the document and writes it whole under `fileName`. Throws as DocumentBytes, and
    // TBestiaError when the file cannot be written.
    void SaveToFile(const QString& fileName) const;

private:
    void buildForecast(TBestiaXmlWriter& w) const;

    const multiyear::IForecastSource* forecast_ = nullptr;
    QString nazwa_, typ_, symbol_, regon_, wk_, pk_, gk_, gt_, pt_, kategoria_, numer_;
    int first_ = 0, last_ = -1;
    QDate dataWejscia_;
    QDateTime dataPodjecia_;
};

// "Wykonaj": the document of `forecast` under <Bestia folder>/WPF_nr_<NR>.xml with the identity from
// PARAMS. The message to show (kBestiaWPFDone when written) and whether it is an error.
struct TBestiaWPFOutcome {
    bool ok = false;
    QString message;
    QString file;
};
TBestiaWPFOutcome ExportBestiaWPF(db::Connection& conn, core::TParamsPB& params, const multiyear::IForecastSource& forecast,
                                  const QString& category, const std::function<QDateTime()>& clock = {});

}  // namespace tarvo::exchange
