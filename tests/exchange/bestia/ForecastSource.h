#pragma once
#include "multiyear/forecast/ForecastModel.h"

#include <QHash>
#include <initializer_list>

namespace tarvo::test {

// A forecast as the forecast window holds it: items in order, a value per item and year.
struct Forecast : multiyear::IForecastSource {
    QString nr = QStringLiteral("12/2024");
    int first = 2024, last = 2027;
    QStringList ids;
    QHash<QString, long double> values;  // "ID/year"
    QString Nr() const override { return nr; }
    int FirstYear() const override { return first; }
    int LastYear() const override { return last; }
    QStringList ItemIds() const override { return ids; }
    long double Value(const QString& id, int year) const override { return values.value(id + QLatin1Char('/') + QString::number(year)); }
    void set(const QString& id, std::initializer_list<long double> v)
    {
        ids << id;
        int y = first;
        for (long double x : v) values.insert(id + QLatin1Char('/') + QString::number(y++), x);
    }
};

}  // namespace tarvo::test
