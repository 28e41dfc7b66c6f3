/*
 * Flattens a loaded forecast model into three lists of print rows, one row for each name and year.
 * Item rows carry finished text, while control and starting rows keep numbers for the report to
 * format. A name is built once per item or row and repeated over its years, and within a list the
 * rows stay grouped by name.
 */
#include "multiyear/forecast/ForecastPrint.h"

namespace tarvo::multiyear {

namespace {

struct TMark {
    const char* id;
    const char* mark;
    bool beforeComma;  // else appended
};
const TMark kMarks[] = {
    {"A100", " [7]", true},   {"B100", " [8]", true},   {"J100", " [13]", true},  {"M100", " [16]", true},
    {"B110", " [9]", false},  {"B120", " [10]", false}, {"B150", " [11]", false}, {"E100", " [12]", false},
    {"K100", " [14]", false}, {"L100", " [15]", false}, {"M110", " [17]", false}, {"N100", " [18]", false},
    {"O100", " [19]", false}, {"O110", " [20]", false}, {"P100", " [21]", false},
};

// Fixed notation with four decimals, so a ratio of 0.05 prints as "0.0500".
QString plain(long double v) { return QString::number(double(v), 'f', 4); }

}  // namespace

QString ForecastPrintName(const TWpfItem& item)
{
    QString name = item.nazwa.trimmed();
    for (const TMark& m : kMarks) {
        if (item.id != QLatin1String(m.id)) continue;
        if (m.beforeComma) {
            // "Dochody, z tego:" with mark " [7]" becomes "Dochody [7], z tego:". A name without a
            // comma gets the mark at its start, right after the code.
            const qsizetype comma = name.indexOf(QLatin1Char(','));
            name.insert(comma < 0 ? 0 : comma, QLatin1String(m.mark));
        } else {
            name += QLatin1String(m.mark);
        }
    }
    return item.kod.trimmed() + QLatin1Char(' ') + name;
}

TForecastPrint ForecastPrintRows(const TForecastModel& model, bool estimated)
{
    TForecastPrint p;
    const int first = model.FirstYear(), last = model.LastYear();
    for (const TForecastRow& rw : model.Rows()) {
        if (rw.item.drukowanie != 1) continue;
        const QString nazwa = ForecastPrintName(rw.item);
        for (int y = first; y <= last; ++y) {
            TRapProgRow r;
            r.nazwa = nazwa;
            r.rok = y == first ? QString::number(y) + QStringLiteral("  [6]") : QString::number(y);
            r.poziom = rw.item.poziom;
            const long double v = model.Value(rw.item.id, y);
            // Tested before `ratio`, so P100 prints as words whatever that flag says.
            if (rw.item.id == QLatin1String("P100")) r.wartosc = TForecastModel::P100Text(v) + QStringLiteral(" [**]");
            else r.wartosc = rw.ratio ? plain(v) : model.Amount(rw.item.id, y).toString();
            p.prog.push_back(r);
        }
    }
    for (int c = 0; c < int(kControlRows.size()); ++c) {
        const QString nazwa = QLatin1String(kControlRows[size_t(c)].first) + QLatin1Char(' ') + QString::fromUtf8(kControlRows[size_t(c)].second);
        // Without `estimated` the upper bound is `first`, so the loop runs once.
        for (int y = first; y <= (estimated ? last : first); ++y)
            p.wKontr.push_back({nazwa, QString::number(y), model.Control(TControlRow(c), y)});
    }
    for (int r = 0; r < int(kStartingRows.size()); ++r) {
        const QString nazwa = QLatin1String(kStartingRows[size_t(r)].lp) + QLatin1Char(' ') + QString::fromUtf8(kStartingRows[size_t(r)].nazwa);
        for (int y = first - 3; y < first; ++y) {
            // Amounts count ten-thousandths: 12345 units give 1.2345. Rows from `srCount` on have
            // no stored amount and take the year's ratio.
            const long double v = r < srCount ? static_cast<long double>(model.StartingValue(TStartingRow(r), y).units()) / 10000.0L
                                              : model.StartingRatio(y);
            p.wPocz.push_back({nazwa, QString::number(y), v});
        }
    }
    return p;
}

}  // namespace tarvo::multiyear
