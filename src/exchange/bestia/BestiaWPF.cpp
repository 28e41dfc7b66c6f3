/*
 * Builds the forecast document as XML in memory and stores it in the Bestia folder.
 * ExportBestiaWPF drives the work: it fills a TBestiaWPF from the forecast, the PARAMS row and the
 * category, asks it for the bytes, and only then works out a path and saves. DocumentBytes writes
 * the header and hands the same writer to buildForecast for the items and years. The forecast is
 * held by a plain pointer, so it must outlive the builder. Failures travel as exceptions until
 * ExportBestiaWPF turns the expected ones into a message.
 */
#include "exchange/bestia/BestiaWPF.h"

#include "exchange/folders/ExchangeFolders.h"
#include "multiyear/forecast/ForecastModel.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QBuffer>
#include <QHash>
#include <cmath>

namespace tarvo::exchange {
namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Blanks around the number are accepted, but the error quotes the text as it was given. There is
// no range check here; buildForecast compares the years with the forecast's horizon.
int wholeYear(const QString& text)
{
    bool ok = false;
    const int y = text.trimmed().toInt(&ok);
    if (!ok) throw TBestiaError(s("Rok \"%1\" nie jest liczbą całkowitą.").arg(text));
    return y;
}

}  // namespace

QString ItemSymbol(const QString& code)
{
    // The lambda fills the table once, on the first call; later calls only look up.
    static const QHash<QString, QString> symbols = [] {
        const char* const rows[][2] = {
            {"A100", "1"},   {"A110", "1a"},  {"A120", "1b"},  {"A130", "1c"},  {"B100", "2"},   {"B110", "2a"},  {"B120", "2b"},
            {"B130", "2c"},  {"B140", "2d"},  {"B150", "2e"},  {"C100", "3"},   {"D100", "4"},   {"D110", "4a"},  {"E100", "5"},
            {"F100", "6"},   {"G100", "7"},   {"G110", "7a"},  {"G120", "7b"},  {"H100", "8"},   {"I100", "9"},   {"J100", "10"},
            {"J110", "10a"}, {"K100", "11"},  {"L100", "12"},  {"M100", "13"},  {"M110", "13a"}, {"M120", "13b"}, {"N100", "14"},
            {"O100", "15"},  {"O110", "15a"}, {"P100", "16"},  {"Q100", "17"},  {"R100", "18"},  {"S100", "19"},  {"T100", "20"},
            {"U100", "21"},  {"V100", "22"},  {"W100", "23"},
        };
        QHash<QString, QString> h;
        for (const auto& r : rows) h.insert(QLatin1String(r[0]), QLatin1String(r[1]));
        return h;
    }();
    // An unknown code yields a default QString, and buildForecast takes the empty result as the
    // sign to leave the item out.
    return symbols.value(code);
}

QString DecimalPoint(QString text) { return text.replace(QLatin1Char(','), QLatin1Char('.')); }

QString BestiaForecastAmount(long double value)
{
    // The amount becomes a whole number of hundredths first, so the digits below come from integer
    // arithmetic: 1234.5 gives 123450 and then "1234.50". The value must be finite and, times 100,
    // fit a long long.
    const long long grosze = std::llround(value * 100.0L);
    // Negating in unsigned arithmetic gives a correct magnitude even for the lowest long long,
    // whose positive counterpart does not exist.
    const unsigned long long a = grosze < 0 ? 0ULL - static_cast<unsigned long long>(grosze) : static_cast<unsigned long long>(grosze);
    // The sign is written separately because the whole part can be zero: -0.05 gives -5, then "-",
    // "0" and "05". An amount that rounds to zero, such as -0.004, gets no minus.
    return (grosze < 0 ? s("-") : QString()) + QString::number(a / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

void TBestiaWPF::SetFirstYear(const QString& year)
{
    // Parsed first, so a bad text throws before any member changes.
    first_ = wholeYear(year);
    dataWejscia_ = QDate(first_, 1, 1);
    // The clock is read here and not when the document is built, so a replacement Clock must be
    // set before this call.
    dataPodjecia_ = Clock();
}

void TBestiaWPF::SetLastYear(const QString& year) { last_ = wholeYear(year); }

void TBestiaWPF::SetUnitCodes(const QString& wk, const QString& pk, const QString& gk, const QString& gt, const QString& pt)
{
    wk_ = wk;
    pk_ = pk;
    gk_ = gk;
    gt_ = gt;
    pt_ = pt;
}

void TBestiaWPF::buildForecast(TBestiaXmlWriter& w) const
{
    if (!forecast_) throw TBestiaForecastError(kBestiaWPFBadItems);
    // Both ends must lie within the forecast: with a horizon of 2024 to 2030, a last year of 2031
    // is refused before any item is read.
    if (first_ < forecast_->FirstYear() || last_ > forecast_->LastYear()) throw TBestiaForecastError(kBestiaWPFBadItems);
    QXmlStreamWriter& x = w.xml();
    x.writeStartElement(s("WPF"));
    x.writeEmptyElement(s("Opis"));
    for (const QString& id : forecast_->ItemIds()) {
        const QString symbol = ItemSymbol(id);
        // Skipped before its values are read, so a bad number in an item without a symbol does not
        // stop the export.
        if (symbol.isEmpty()) continue;
        x.writeStartElement(s("Pozycja"));
        x.writeAttribute(s("Symbol"), symbol);
        for (const char* e : {"Wykonanie03", "Wykonanie02", "Plan3Kwartal01", "PrzewidywaneWykonanie01"}) w.text(e, s("0.00"));
        // Both ends are included: 2024 to 2026 gives three `Prognoza` elements.
        for (int year = first_; year <= last_; ++year) {
            const long double v = forecast_->Value(id, year);
            // One NaN or infinity abandons the whole document; llround has no meaningful result
            // for either.
            if (!std::isfinite(v)) throw TBestiaForecastError(kBestiaWPFBadItems);
            x.writeStartElement(s("Prognoza"));
            x.writeAttribute(s("Rok"), QString::number(year));
            x.writeCharacters(DecimalPoint(BestiaForecastAmount(v)));
            x.writeEndElement();
        }
        x.writeEndElement();  // Pozycja
    }
    x.writeEndElement();  // WPF
}

QByteArray TBestiaWPF::DocumentBytes() const
{
    QByteArray bytes("\xEF\xBB\xBF");
    QBuffer buf(&bytes);
    // Append makes the writer continue after the byte-order mark; otherwise writing would start at
    // position zero and overwrite it.
    buf.open(QIODevice::WriteOnly | QIODevice::Append);
    TBestiaXmlWriter w(&buf);
    QXmlStreamWriter& x = w.xml();
    x.writeStartDocument(s("1.0"));
    x.writeStartElement(s("DokumentPlanistyczny"));
    x.writeAttribute(s("Wersja"), s("1.0"));
    x.writeStartElement(s("Naglowek"));
    x.writeStartElement(s("Jednostka"));
    w.text("Nazwa", nazwa_);
    // A blank value drops this element altogether, whereas the name and the territorial codes are
    // written even when empty.
    if (!typ_.trimmed().isEmpty()) w.text("Typ", typ_);
    if (!symbol_.trimmed().isEmpty()) w.text("Symbol", symbol_);
    if (!regon_.trimmed().isEmpty()) w.text("Regon", regon_);
    w.text("WK", wk_);
    w.text("PK", pk_);
    w.text("GK", gk_);
    w.text("GT", gt_);
    w.text("PT", pt_);
    x.writeEndElement();  // Jednostka
    w.text("Kategoria", kategoria_);
    w.text("RokBudzetowy", QString::number(first_));
    w.text("Numer", numer_);
    w.text("DataWejscia", BestiaIsoDate(dataWejscia_));
    w.text("DataPodjecia", BestiaIsoDate(dataPodjecia_.date()));
    w.text("OstRokLimituWydatkowWPF", QString::number(last_));
    w.text("OstRokPrognozyDluguWPF", QString::number(last_));
    x.writeEndElement();  // Naglowek
    x.writeStartElement(s("Zalaczniki"));
    // If this throws, the XML written so far is dropped with the local buffer, so no caller sees
    // part of a document.
    buildForecast(w);
    x.writeEndElement();  // Zalaczniki
    x.writeEndElement();  // DokumentPlanistyczny
    x.writeEndDocument();
    // QXmlStreamWriter records a failure instead of throwing, so one check at the end covers all
    // the writes above.
    if (x.hasError()) throw TBestiaError(s("Nie można zbudować dokumentu."));
    return bytes;
}

void TBestiaWPF::SaveToFile(const QString& fileName) const { SaveBestiaBytes(fileName, DocumentBytes()); }

TBestiaWPFOutcome ExportBestiaWPF(db::Connection& conn, core::TParamsPB& params, const multiyear::IForecastSource& forecast,
                                  const QString& category, const std::function<QDateTime()>& clock)
{
    TBestiaWPFOutcome out;
    try {
        TBestiaWPF w;
        // Must come before SetFirstYear, which reads the clock. An empty function keeps the
        // default, the current time.
        if (clock) w.Clock = clock;
        w.SetForecastTable(&forecast);
        w.SetFirstYear(QString::number(forecast.FirstYear()));
        w.SetLastYear(QString::number(forecast.LastYear()));
        db::Statement q(conn, s("SELECT FIRST 1 NAZWA, TYPJST, WK, PK, GK, GT, PT, REGON FROM PARAMS"));
        q.execute();
        auto text = [&](int i) { return q.isNull(i) ? QString() : q.value(i).toString(); };
        // Without a PARAMS row the unit's name and codes stay empty and the export goes on.
        if (q.next()) {
            w.SetUnitName(text(0));
            w.SetUnitType(text(1));
            w.SetUnitCodes(text(2), text(3), text(4), text(5), text(6));
            w.SetRegon(text(7));
        }
        q.close();
        w.SetCategory(category);
        const QString nr = forecast.Nr().trimmed();
        w.SetNumber(nr);
        // Built before the folder is looked up, so a bad forecast is reported first and leaves no
        // file behind.
        const QByteArray bytes = w.DocumentBytes();
        const QString dir = GetBestiaDir(params);
        const QString path = dir + s("/WPF_nr_") + SanitizeFileNamePart(nr, 256) + s(".xml");
        // The number is part of the path, so the finished path is checked against the folder
        // before anything is written.
        if (!LiesInside(dir, path)) throw TBestiaError(s("Ścieżka pliku wychodzi poza folder B@stii."));
        SaveBestiaBytes(path, bytes);
        out.ok = true;
        out.message = kBestiaWPFDone;
        out.file = path;
    } catch (const TBestiaForecastError&) {
        // This handler must stay ahead of the TBestiaError one, its base class, which would
        // otherwise catch the error. The text is set without details because the dialog compares
        // it with the constant to choose a warning.
        out.message = kBestiaWPFBadItems;
    } catch (const TBestiaError& e) {
        out.message = kBestiaWPFError + QLatin1Char('\n') + e.message();
    } catch (const TExchangeFolderError& e) {
        out.message = kBestiaWPFError + QLatin1Char('\n') + e.message();
    } catch (const db::DbError& e) {
        out.message = kBestiaWPFError + QLatin1Char('\n') + e.text();
    }
    return out;
}

}  // namespace tarvo::exchange
