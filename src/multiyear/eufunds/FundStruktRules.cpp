/*
 * Turns the classification tree into sortable texts and places, and checks, completes and colours
 * its rows. BuildTreeIndex makes each entry from its parent's through IndexEntry, so parents must
 * come first; EntryCode takes the code back out of such a text. TreePositions then ranks the
 * entries, relying on the parent links BuildTreeIndex recorded. The Check functions fill empty
 * dates in the object passed, even when they go on to refuse it. The voivodeship functions share
 * one convention, that an empty list means everywhere, and KlasUERowStyle reads its list by the
 * same parser.
 */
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
    // Sixteen characters hold any 32-bit id with its sign, at most 11; to_chars adds no
    // terminator, so the length comes from the end pointer.
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    const QLatin1StringView number(digits, end - digits);
    QString entry;
    // The exact final size: "A 1" with code B and id 7 gives "A 1 B 7", 3 + 1 + 1 + 1 + 1 = 7
    // characters.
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

QString EntryCode(const QString& entry, const QString* parentIndex, int id)
{
    const QString tail = QLatin1Char(' ') + QString::number(id);
    if (!entry.endsWith(tail)) return {};
    qsizetype from = 0;
    // The blank must follow the parent's text, or parent "A 1" would also match an entry starting
    // "A 12". For "A 1 B 7" under "A 1" the code starts at 4 and is 7 - 2 - 4 = 1 character long.
    if (parentIndex && entry.size() > parentIndex->size() && entry.startsWith(*parentIndex) && entry.at(parentIndex->size()) == QLatin1Char(' '))
        from = parentIndex->size() + 1;
    return entry.mid(from, entry.size() - tail.size() - from);
}

std::vector<TKlasUEIndexEntry> BuildTreeIndex(const std::function<std::vector<TKlasUEIndexRow>(int depth)>& rowsAtDepth)
{
    std::vector<TKlasUEIndexEntry> entries;
    QHash<int, int> byId;  // id -> position in entries
    for (int depth = 1;; ++depth) {
        const std::vector<TKlasUEIndexRow> rows = rowsAtDepth(depth);
        // The first empty depth ends the walk, so items stored below a gap in the depths get no
        // entry.
        if (rows.empty()) break;
        entries.reserve(entries.size() + rows.size());
        byId.reserve(qsizetype(entries.size() + rows.size()));
        for (const TKlasUEIndexRow& r : rows) {
            QString index;
            const auto p = byId.constFind(r.parent);
            // Only entries already made are found, so under points to an earlier position and the
            // links cannot form a cycle.
            int under = p == byId.cend() ? -1 : *p;
            try {
                index = IndexEntry(under < 0 ? nullptr : &entries[size_t(under)].index, r.kod, r.id);
            } catch (...) {
                index = kIndexFailed;
                // The failed text does not start with the parent's, so the link is dropped too;
                // TreePositions cuts the parent's length off linked entries.
                under = -1;
            }
            byId.insert(r.id, int(entries.size()));
            entries.push_back({r.id, r.parent, std::move(index), under});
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
        // Places rise only when the text changes: b, a, b gives 1, 0, 1.
        if (i == 0 || *indexes[size_t(order[i])] != *indexes[size_t(order[i - 1])]) ++place;
        positions[size_t(order[i])] = place;
    }
    return positions;
}

std::vector<int> TreePositions(const std::vector<TKlasUEIndexEntry>& entries)
{
    const size_t n = entries.size();
    // The items of each entry (and the entries indexed alone) in one block, by their own part.
    std::vector<int> first(n + 2, 0);  // entry + 1 -> start of its items; 0: those indexed alone
    // Counts go one slot ahead, so the running sum turns them into starts. With entries 0 and 1
    // alone and 2 under 0, first becomes 0, 2, 3, 3, 3: block 0 holds two items, block 1 one, the
    // rest none.
    for (const TKlasUEIndexEntry& e : entries) ++first[size_t(e.under + 1) + 1];
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<int> items(n);
    {
        // A copy serves as the write cursors, because first is still needed as the block bounds
        // for the sort and the walk.
        std::vector<int> at(first.begin(), first.end() - 1);
        for (size_t i = 0; i < n; ++i) items[size_t(at[size_t(entries[i].under + 1)]++)] = int(i);
    }
    const auto own = [&entries](int i) {
        const TKlasUEIndexEntry& e = entries[size_t(i)];
        const QStringView text(e.index);
        // Siblings share the parent's text and the blank after it, so comparing what follows gives
        // their order with less work.
        return e.under < 0 ? text : text.mid(entries[size_t(e.under)].index.size() + 1);
    };
    for (size_t g = 0; g + 1 < first.size(); ++g)
        std::sort(items.begin() + first[g], items.begin() + first[g + 1],
                  [&own](int a, int b) { return own(a).compare(own(b), Qt::CaseSensitive) < 0; });
    // Each entry followed by its items, depth first.
    std::vector<int> order;
    order.reserve(n);
    std::vector<std::pair<int, int>> stack{{first[0], first[1]}};  // the rest of a block of items
    while (!stack.empty()) {
        auto& [next, end] = stack.back();
        if (next == end) {
            stack.pop_back();
            continue;
        }
        // Take the item and advance before the push below: emplace_back may move the stack's
        // storage and leave next and end dangling.
        const int i = items[size_t(next++)];
        order.push_back(i);
        stack.emplace_back(first[size_t(i) + 1], first[size_t(i) + 2]);
    }
    // The walk's order is the texts' order where each text is not below the one before it.
    std::vector<int> positions(n);
    int place = -1;
    for (size_t k = 0; k < order.size(); ++k) {
        // The first entry counts as greater, which lifts place from -1 to 0.
        const int c = k == 0 ? 1 : QString::compare(entries[size_t(order[k])].index, entries[size_t(order[k - 1])].index, Qt::CaseSensitive);
        // A code "A 1 A" with id 3 beside "A 1" does this: the walk puts the child "A 1 B 2"
        // before "A 1 A 3", the texts the other way round.
        if (c < 0) {
            std::vector<const QString*> texts;
            texts.reserve(n);
            for (const TKlasUEIndexEntry& e : entries) texts.push_back(&e.index);
            return TreePositions(texts);
        }
        if (c > 0) ++place;  // equal texts share a place
        positions[size_t(order[k])] = place;
    }
    return positions;
}

QString CheckKlasUE(TKlasUEItem& item, const std::optional<TKlasUEParent>& parent)
{
    // A parent chosen that is the item itself; an item with no parent chosen is told what it
    // lacks (its code first), not that it belongs to itself.
    if (item.parent && *item.parent == item.id) return kKlasUESelfParent;
    if (item.kod.trimmed().isEmpty()) return kKlasUENoKod;
    if (!item.parent) return kKlasUENoParent;
    if (!item.hasLevel) return kKlasUENoLevel;
    // Dates already given are kept, while the depth is overwritten either way.
    if (parent) {
        if (!item.dataOd.isValid()) item.dataOd = parent->dataOd;
        if (!item.dataDo.isValid()) item.dataDo = parent->dataDo;
        item.poziom = parent->poziom + 1;
    } else {
        if (!item.dataOd.isValid()) item.dataOd = kKlasUEDefaultFrom;
        if (!item.dataDo.isValid()) item.dataDo = kOpenEnd;
        item.poziom = 1;
    }
    // Checked after filling, since an inherited date can cause the clash: a start of 2021-01-01
    // with no end, under a parent ending 2020-12-31, is refused.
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
        // SkipEmptyParts drops only parts of no length; the blank one in "02, ,14" is dropped
        // here.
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
    // Must come before the join: no ticks would give an empty text, which reads back as every
    // voivodeship.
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
    // Whole years count, both ends included: an item ended on 2020-03-31 is still in force for
    // 2020. A missing date leaves its side open.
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
    // Normal gives 0, the same value as black, so a caller that needs to tell them apart must test
    // the enum.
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
    // Only the minutes are padded: 5 March 2024, 9:07 gives "5 mar 2024 o godzinie 9:07".
    return QStringLiteral("%1 %2 %3 o godzinie %4:%5")
        .arg(d.day())
        .arg(QString::fromUtf8(months[d.month() - 1]))
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace tarvo::multiyear
