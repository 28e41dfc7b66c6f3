#pragma once
// Two installations that exchange a multi-year forecast: B (the local government's finance office)
// holds the forecast resolution "WPF/1/2009" ('PW') of 2009 with the forecast "P/1" (2009-2012,
// approved) of three items, one of them under a code the dictionary lacks; A holds the budget year
// alone. Each desk has its own database, main module, program INI and exchange folder. The seeding
// and the natural-key dump serve the end-to-end run too.
#include "PWykFixture.h"
#include "exchange/forecast/WPFExport.h"
#include "exchange/forecast/WPFImport.h"

namespace tarvo::test {

// B's forecast resolution "WPF/1/2009" with the forecast "P/1" and its items and values; the
// forecast's id.
inline int SeedForecast(db::Connection& b, int* resolutionOut = nullptr)
{
    const int resolution = AddResolution(b, {QStringLiteral("2009"), 1, QStringLiteral("PW"), 0, QDate(2009, 2, 20), 1, QStringLiteral("WPF/1/2009")},
                                         QStringLiteral("PB_UCHWALY_N"));
    ForecastVersionSpec v;
    v.idUchwaly = resolution;
    v.status = 9;
    v.rok = QStringLiteral("2009");
    v.rokOd = QStringLiteral("2009");
    v.rokDo = QStringLiteral("2012");
    v.wersja = 2;
    v.nr = QStringLiteral("P/1");
    v.dataZatw = QDate(2009, 3, 2);
    const int forecast = AddForecastVersion(b, v);
    b.execute(QStringLiteral("UPDATE PB_WPF_PROG SET DATAROZP = DATE '2009-03-01', UWAGI = 'Prognoza na lata 2009-2012' WHERE ID_WPF_PROG = :F"),
              {{QStringLiteral("F"), forecast}});
    b.commit();
    const std::pair<const char*, std::array<double, 4>> items[] = {
        {"A100", {1200000.5, 1250000, 1300000, 1350000.25}},
        {"X999", {1, 2, 3, 4}},
        {"B100", {-12, 0, 1100000, 1150000}},
    };
    for (const auto& [code, values] : items) {
        const int idd = AddForecastPosition(b, forecast, QLatin1String(code));
        for (int y = 0; y < 4; ++y) AddForecastAmount(b, idd, QString::number(2009 + y), values[size_t(y)]);
    }
    b.execute(QStringLiteral("UPDATE PB_WPF_PROG_POZ SET NAZWA = 'Dochody ogółem' WHERE ID_S_POZ = 'A100'"));
    b.execute(QStringLiteral("UPDATE PB_WPF_PROG_POZ SET NAZWA = 'Wydatki ogółem' WHERE ID_S_POZ = 'B100'"));
    b.execute(QStringLiteral("UPDATE PB_WPF_PROG_POZ SET NAZWA = 'Pozycja spoza słownika' WHERE ID_S_POZ = 'X999'"));
    b.commit();
    if (resolutionOut) *resolutionOut = resolution;
    return forecast;
}

// The forecasts of a database by natural keys: one line per value (resolution number and kind,
// forecast number, years, status, version, approval date, item code and name, year, value),
// a forecast without items as one line.
inline QStringList ForecastLines(ExchangeDesk& d, bool withNumber = true)
{
    auto c = d.db.connect();
    QStringList out;
    db::Statement q(*c, QStringLiteral(
                            "SELECT u.NR_U, u.TYPSPR, p.NR, p.ROK, p.ROK_OD, p.ROK_DO, p.STATUS, p.WERSJA, p.DATAZATW, p.DATAROZP, p.UWAGI,"
                            " z.ID_S_POZ, z.NAZWA, w.ROK, w.WARTOSC"
                            " FROM PB_WPF_PROG p JOIN PB_UCHWALY_N u ON u.ID_UCHWALY = p.ID_UCHWALY"
                            " LEFT JOIN PB_WPF_PROG_POZ z ON z.ID_WPF_PROG = p.ID_WPF_PROG LEFT JOIN PB_WPF_PROG_WART w ON w.IDD = z.IDD"));
    q.execute();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i) {
            if (i == 2 && !withNumber) continue;
            const QVariant v = q.value(i);
            cells << (q.isNull(i) ? QStringLiteral("-")
                      : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                      : v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                             : v.toString().trimmed());
        }
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    c->close();
    return out;
}

class WPFExchange : public ::testing::Test {
protected:
    WPFExchange()
    {
        for (ExchangeDesk* d : {&A, &B}) {
            AddYear(d->seed(), QStringLiteral("2009"));
            AddResolution(d->seed(), {QStringLiteral("2009"), 9, QStringLiteral("PB"), 0, QDate(2009, 1, 15), 1, QStringLiteral("XX/1/2009")});
            d->seed().commit();
        }
        A.configure(1001, false);
        B.configure(2002, false);
        forecast = SeedForecast(B.seed(), &resolution);
        A.seed().commit();
    }

    static QStringList Forecasts(ExchangeDesk& d, bool withNumber = true) { return ForecastLines(d, withNumber); }
    static int Count(ExchangeDesk& d, const QString& sql)
    {
        auto c = d.db.connect();
        const int n = c->scalar(sql).toInt();
        c->close();
        return n;
    }

    ExchangeDesk A, B;
    int resolution = 0, forecast = 0;
};

}  // namespace tarvo::test
