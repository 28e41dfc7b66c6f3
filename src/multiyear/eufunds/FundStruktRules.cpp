#include "multiyear/eufunds/FundStruktRules.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <charconv>

namespace tarvo::multiyear {

QString IndexEntry(const QString* parentIndex, const QString& kod, int id)
{
    // One allocation per entry: there is one entry per item of the tree.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    const QLatin1StringView number(digits, end - digits);
    QString entry;
    entry.reserve((parentIndex ? parentIndex->size() + 1 : 0) + kod.size() + 1 + number.size());
    if (parentIndex) {
        entry += *parentIndex;
        entry += QLatin1Char(' ');
    }
    entry += kod;
    entry += QLatin1Char(' ');
    entry += number;
    return entry;
}

std::vector<TKlasUEIndexEntry> BuildTreeIndex(const std::function<std::vector<TKlasUEIndexRow>(int depth)>& rowsAtDepth)
{
    std::vector<TKlasUEIndexEntry> entries;
    QHash<int, int> byId;  // id -> position in entries
    for (int depth = 1;; ++depth) {
        const std::vector<TKlasUEIndexRow> rows = rowsAtDepth(depth);
        if (rows.empty()) break;
        entries.reserve(entries.size() + rows.size());
        for (const TKlasUEIndexRow& r : rows) {
            QString index;
            try {
                const auto p = byId.constFind(r.parent);
                const QString* parentIndex = p == byId.cend() ? nullptr : &entries[size_t(*p)].index;
                index = IndexEntry(parentIndex, r.kod, r.id);
            } catch (...) {
                index = kIndexFailed;
            }
            byId.insert(r.id, int(entries.size()));
            entries.push_back({r.id, r.parent, std::move(index)});
        }
    }
    return entries;
}

std::vector<int> TreePositions(const std::vector<const QString*>& indexes)
{
    std::vector<int> order(indexes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::sort(order.begin(), order.end(), [&indexes](int a, int b) { return QString::compare(*indexes[size_t(a)], *indexes[size_t(b)], Qt::CaseSensitive) < 0; });
    std::vector<int> positions(indexes.size());
    int place = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || *indexes[size_t(order[i])] != *indexes[size_t(order[i - 1])]) ++place;
        positions[size_t(order[i])] = place;
    }
    return positions;
}

QString CheckKlasUE(TKlasUEItem& item, const std::optional<TKlasUEParent>& parent)
{
    if (item.parent.value_or(0) == item.id) return kKlasUESelfParent;
    if (item.kod.trimmed().isEmpty()) return kKlasUENoKod;
    if (!item.parent) return kKlasUENoParent;
    if (!item.hasLevel) return kKlasUENoLevel;
    if (parent) {
        if (!item.dataOd.isValid()) item.dataOd = parent->dataOd;
        if (!item.dataDo.isValid()) item.dataDo = parent->dataDo;
        item.poziom = parent->poziom + 1;
    } else {
        if (!item.dataOd.isValid()) item.dataOd = kKlasUEDefaultFrom;
        if (!item.dataDo.isValid()) item.dataDo = kOpenEnd;
        item.poziom = 1;
    }
    if (item.dataDo < item.dataOd) return kKlasUEDates;
    return {};
}

QString CheckKategoria(TKategoria& k)
{
    if (k.kod.trimmed().isEmpty()) return kKategoriaNoKod;
    if (!k.dataOd.isValid()) k.dataOd = kKategoriaDefaultFrom;
    if (!k.dataDo.isValid()) k.dataDo = kOpenEnd;
    if (k.dataDo < k.dataOd) return kKlasUEDates;
    return {};
}

QStringList ParseWojewodztwa(const QString& stored)
{
    QStringList codes;
    for (const QString& part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString code = part.trimmed();
        if (!code.isEmpty()) codes << code;
    }
    return codes;
}

bool AppliesIn(const QString& stored, const QString& wk)
{
    const QStringList codes = ParseWojewodztwa(stored);
    return codes.isEmpty() || codes.contains(wk.trimmed());
}

std::optional<QString> StoredWojewodztwa(const std::vector<std::pair<QString, bool>>& ticks)
{
    QStringList ticked;
    for (const auto& [code, on] : ticks)
        if (on) ticked << code.trimmed();
    if (ticked.isEmpty()) return std::nullopt;
    if (ticked.size() == int(ticks.size())) return QString();
    return ticked.join(QStringLiteral(", "));
}

TKlasUERowStyle KlasUERowStyle(const TKlasUERowFacts& f)
{
    TKlasUERowStyle s;
    s.bold = f.poziom == 1;
    const int from = f.dataOd.isValid() ? f.dataOd.year() : 0;
    const int to = f.dataDo.isValid() ? f.dataDo.year() : 9999;
    if (f.year < from || f.year > to) s.background = f.highlighted ? TRowColour::Grey : TRowColour::Silver;
    const QStringList codes = ParseWojewodztwa(f.wojewodztwa);
    if (!codes.isEmpty()) {
        if (codes.contains(f.ownWk.trimmed())) s.foreground = f.highlighted ? TRowColour::Lime : TRowColour::Green;
        else s.foreground = TRowColour::Red;
    }
    return s;
}

unsigned RgbOf(TRowColour c)
{
    switch (c) {
    case TRowColour::Grey: return 0x808080;    // 8421504
    case TRowColour::Silver: return 0xC0C0C0;  // 12632256
    case TRowColour::Red: return 0xFF0000;
    case TRowColour::Green: return 0x008000;
    case TRowColour::Lime: return 0x00FF00;
    case TRowColour::Normal: break;
    }
    return 0;
}

QString LastModifiedText(const QDateTime& when)
{
    static const char* const months[] = {"sty", "lut", "mar", "kwi", "maj", "cze", "lip", "sie", "wrz", "paź", "lis", "gru"};
    if (!when.isValid()) return {};
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("%1 %2 %3 o godzinie %4:%5")
        .arg(d.day())
        .arg(QString::fromUtf8(months[d.month() - 1]))
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace tarvo::multiyear
