/*
 * Defines the one-row header table of the exchange files and converts it to and from
 * THeaderValues. The layouts are cut from one ordered field list, which Make, Schema and the
 * importer's side share through fieldsOf. Make fills the row by position, so its values must
 * follow that list; Read looks fields up by name, so one routine serves all the layouts. The list
 * of document kinds, which ties each kind to a layout, is kept here too.
 */
#include "exchange/codec/ExchangeHeader.h"

#include "exchange/codec/ExchangeError.h"

#include <cstring>

namespace tarvo::exchange {
namespace {

struct HeaderField {
    const char* name;
    TFieldType type;
    int size;
};

// The order matters twice: a layout takes the first fields of this list, and Make fills them from
// an array in the same order. A field inserted in the middle would shift both.
constexpr HeaderField kFields[] = {
    {"Rok_budzetowy", TFieldType::String, 4},  {"Data_eksportu", TFieldType::DateTime, 0},
    {"Wersja_Eksport", TFieldType::String, 5}, {"Typ_Eksport", TFieldType::String, 5},
    {"STARTOPER", TFieldType::Integer, 0},     {"LASTOPERMOD", TFieldType::Integer, 0},
    {"verBazy", TFieldType::String, 20},       {"verTarvo", TFieldType::String, 20},
    {"JB", TFieldType::Integer, 0},            {"status", TFieldType::Integer, 0},
    {"id_Uchwaly", TFieldType::Integer, 0},    {"PODTYP", TFieldType::Integer, 0},
    {"TYPSPR", TFieldType::String, 4},         {"HKlB", TFieldType::Integer, 0},
};
// Kept out of the list because it follows the tenth field in the multi-year layout and appears in
// no other.
constexpr HeaderField kIdSrc{"id_src", TFieldType::Integer, 0};

std::vector<HeaderField> fieldsOf(THeaderLayout layout)
{
    std::vector<HeaderField> f;
    // Execution stops after LASTOPERMOD (6), the first schedule generation runs to HKlB (14), and
    // the rest stop after status (10). MultiYear then gains id_src, which makes 11.
    const int n = layout == THeaderLayout::Execution ? 6
                  : layout == THeaderLayout::ScheduleFirstGeneration ? 14
                  : layout == THeaderLayout::None ? 0
                                                  : 10;
    f.assign(kFields, kFields + n);
    if (layout == THeaderLayout::MultiYear) f.push_back(kIdSrc);
    return f;
}

// An absent value becomes an invalid QVariant, not 0 or an empty text, so "not given" stays
// distinct from a real zero.
QVariant opt(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant opt(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// A missing field, a null and a text that is not a number all give nullopt. Row 0 must exist; Read
// checks that before calling.
std::optional<int> intOf(const TExchangeTable& t, const char* name)
{
    const int i = t.FieldIndex(QString::fromLatin1(name));
    if (i < 0 || t.IsNull(0, i)) return std::nullopt;
    bool ok = false;
    const int v = t.Value(0, i).toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<QString> textOf(const TExchangeTable& t, const char* name)
{
    const int i = t.FieldIndex(QString::fromLatin1(name));
    if (i < 0 || t.IsNull(0, i)) return std::nullopt;
    return t.Value(0, i).toString();
}

}  // namespace

const std::vector<TDocumentKind>& DocumentKinds()
{
    // "Hrm" and "Hrm1" share the second value and the header name and differ in layout, so neither
    // of those two tells them apart. "bud" has a header name but layout None, for which fieldsOf
    // returns no fields. Entries may be null and need a check before use as text.
    static const std::vector<TDocumentKind> kinds{
        {"bud", "bud", "plan jednostki", nullptr, "Naglowek", THeaderLayout::None},
        {"WnJB", "WnJB", "wniosek o zmianę budżetu jednostki", "2", "Wniosek Eksport", THeaderLayout::Standard},
        {"WnJST", "WnJST", "wniosek o zmianę budżetu organu", "2", "Wniosek Eksport", THeaderLayout::Standard},
        {"Hrm", "Hrm", "harmonogram", "2", "NAGLOWEK", THeaderLayout::Standard},
        {"Hrm1", "Hrm", "harmonogram pierwszej generacji", "2", "NAGLOWEK", THeaderLayout::ScheduleFirstGeneration},
        {"Nagl", "Nagl", "przewidywane wykonanie organu", "2", "WYKONANIE EKSPORT", THeaderLayout::Execution},
        {"Jedn", "Jedn", "przewidywane wykonanie jednostki", "2", "WYKONANIE EKSPORT", THeaderLayout::Execution},
        {"WPFWn", "WPFWn", "wniosek WPF", nullptr, "WFPWniosekEksport", THeaderLayout::MultiYear},
        {"WPFPg", "WPFPg", "prognoza WPF", nullptr, "WFPEksport", THeaderLayout::MultiYear},
        {"Zatw", "Zatw", "zatwierdzenie przewidywanego wykonania", nullptr, nullptr, THeaderLayout::None},
        {"Slw", "Slw", "Słownik", nullptr, nullptr, THeaderLayout::None},
    };
    return kinds;
}

const TDocumentKind* FindDocumentKind(const char* id)
{
    // strcmp compares the characters, where == would compare addresses. The match is
    // case-sensitive and `id` must not be null; the result points into the static list and stays
    // valid.
    for (const TDocumentKind& k : DocumentKinds())
        if (std::strcmp(k.id, id) == 0) return &k;
    return nullptr;
}

TExchangeTable TExchangeHeader::Make(THeaderLayout layout)
{
    TExchangeTable t;
    for (const HeaderField& f : fieldsOf(layout)) t.AddField(QLatin1String(f.name), f.type, f.size);
    return t;
}

TExchangeTable TExchangeHeader::Make(THeaderLayout layout, const THeaderValues& v)
{
    TExchangeTable t = Make(layout);
    const int r = t.AppendRow();
    // One value for each entry of kFields, in the same order; a shorter layout uses only the
    // beginning.
    const QVariant values[] = {
        v.rokBudzetowy, v.dataEksportu,   opt(v.wersjaEksport), v.typEksport, opt(v.startOper),
        opt(v.lastOperMod), v.verBazy,    v.verTarvo,           opt(v.jb),    opt(v.status),
        opt(v.idUchwaly), opt(v.podtyp),  opt(v.typSpr),        opt(v.hklb),
    };
    // MultiYear has 11 fields, so the loop also runs for index 10 and puts idUchwaly into the
    // id_src column for a moment.
    const int n = std::min(t.FieldCount(), 14);
    for (int i = 0; i < n; ++i) t.SetValue(r, i, values[i]);
    // Must follow the loop: it replaces the value left in the last column, and does so even when
    // idSrc is absent.
    if (layout == THeaderLayout::MultiYear) t.SetValue(r, t.FieldCount() - 1, opt(v.idSrc));
    return t;
}

THeaderValues TExchangeHeader::Read(const TExchangeTable& t)
{
    // The helpers below read row 0, so an empty table has to be refused first.
    if (t.RowCount() == 0) throw TExchangeError(QStringLiteral("Błąd: Nagłówek pliku jest pusty!"));
    THeaderValues v;
    // A missing text becomes an empty string here, while fields declared optional keep the
    // difference between absent and empty.
    v.rokBudzetowy = textOf(t, "Rok_budzetowy").value_or(QString());
    const int d = t.FieldIndex(u"Data_eksportu");
    if (d >= 0) v.dataEksportu = t.Value(0, d).toDateTime();
    v.wersjaEksport = textOf(t, "Wersja_Eksport");
    v.typEksport = textOf(t, "Typ_Eksport").value_or(QString());
    v.startOper = intOf(t, "STARTOPER");
    v.lastOperMod = intOf(t, "LASTOPERMOD");
    v.verBazy = textOf(t, "verBazy").value_or(QString());
    v.verTarvo = textOf(t, "verTarvo").value_or(QString());
    v.jb = intOf(t, "JB");
    v.status = intOf(t, "status");
    v.idUchwaly = intOf(t, "id_Uchwaly");
    v.podtyp = intOf(t, "PODTYP");
    v.typSpr = textOf(t, "TYPSPR");
    v.hklb = intOf(t, "HKlB");
    v.idSrc = intOf(t, "id_src");
    return v;
}

TSchemaDataset TExchangeHeader::Schema(THeaderLayout layout, const QString& name)
{
    TSchemaDataset ds;
    ds.slot = 0;
    ds.name = name;
    // Uses the same field list as Make, so the layout the importer expects cannot drift from the
    // one written.
    for (const HeaderField& f : fieldsOf(layout)) ds.fields.push_back({QLatin1String(f.name), TypeClassOf(f.type), f.size});
    return ds;
}

}  // namespace tarvo::exchange
